find_package(ZLIB REQUIRED)
add_executable(hostile_bench "${CMAKE_CURRENT_LIST_DIR}/hostile_bench.cpp")
target_link_libraries(hostile_bench PRIVATE marrowby_imaging marrowby_jpeg ZLIB::ZLIB benchmark::benchmark)
