add_executable(text_bench "${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp")
target_link_libraries(text_bench PRIVATE marrowby_platform_gdi PkgConfig::FREETYPE
  benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(text_bench PRIVATE MARROWBY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
