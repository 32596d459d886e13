add_executable(update_bench "${CMAKE_CURRENT_LIST_DIR}/update_bench.cpp")
target_link_libraries(update_bench PRIVATE marrowby_info marrowby_sysservices marrowby_platform_base
  benchmark::benchmark)
