add_executable(info_bench "${CMAKE_CURRENT_LIST_DIR}/info_bench.cpp")
target_link_libraries(info_bench PRIVATE marrowby_info marrowby_sysservices marrowby_platform_base
  benchmark::benchmark)
