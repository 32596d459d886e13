add_executable(render_bench "${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp")
target_link_libraries(render_bench PRIVATE marrowby_render benchmark::benchmark)
target_compile_definitions(render_bench PRIVATE MARROWBY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
