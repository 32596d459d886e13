add_executable(scaled_card_bench "${CMAKE_CURRENT_LIST_DIR}/scaled_card_bench.cpp")
target_link_libraries(scaled_card_bench PRIVATE marrowby_card marrowby_resource_pack
  benchmark::benchmark benchmark::benchmark_main)
