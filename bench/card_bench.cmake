add_executable(card_bench "${CMAKE_CURRENT_LIST_DIR}/card_bench.cpp")
target_link_libraries(card_bench PRIVATE marrowby_card marrowby_resource_pack benchmark::benchmark
  benchmark::benchmark_main)
