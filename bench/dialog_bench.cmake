if(TARGET marrowby_dialog)
  add_executable(dialog_bench "${CMAKE_CURRENT_LIST_DIR}/dialog_bench.cpp")
  target_link_libraries(dialog_bench PRIVATE marrowby_dialog marrowby_resource_pack)
endif()
