add_executable(text_first_use "${CMAKE_CURRENT_LIST_DIR}/text_first_use.cpp")
target_link_libraries(text_first_use PRIVATE marrowby_platform_gdi)
target_compile_definitions(text_first_use PRIVATE MARROWBY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
