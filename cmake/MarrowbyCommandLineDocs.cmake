# Man pages and bash completion of the command-line programs.
#
# A man page is made from the program's own --help and --version by help2man
# at build time (when help2man is present), so the page says what the program
# says; build/<preset>/man/<program>.1, and .1.gz to install. The completion
# scripts live beside each program's source. MARROWBY_MAN_PAGE_<program> and
# MARROWBY_COMPLETION_<program> name the files for the install rules
# (cmake/MarrowbyInstall.cmake); the man page's is empty without help2man.

find_program(MARROWBY_HELP2MAN help2man)
find_program(MARROWBY_GZIP gzip)
set(MARROWBY_MAN_DIR "${PROJECT_BINARY_DIR}/man")

# marrowby_add_command_line_docs(<program> SUMMARY <text> COMPLETION <file>)
function(marrowby_add_command_line_docs program)
  cmake_parse_arguments(ARG "" "SUMMARY;COMPLETION" "" ${ARGN})
  if(NOT TARGET ${program})
    return()
  endif()
  set(MARROWBY_COMPLETION_${program} "${ARG_COMPLETION}" PARENT_SCOPE)
  set(MARROWBY_MAN_PAGE_${program} "" PARENT_SCOPE)
  if(NOT MARROWBY_HELP2MAN OR NOT MARROWBY_GZIP)
    message(STATUS "help2man or gzip not found: no man page for ${program}")
    return()
  endif()
  set(page "${MARROWBY_MAN_DIR}/${program}.1")
  add_custom_command(
    OUTPUT "${page}" "${page}.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${MARROWBY_MAN_DIR}"
    COMMAND "${MARROWBY_HELP2MAN}" --no-info --no-discard-stderr --section=1
            "--name=${ARG_SUMMARY}" "--output=${page}" "$<TARGET_FILE:${program}>"
    COMMAND "${MARROWBY_GZIP}" -9 -n -f -k "${page}"
    DEPENDS ${program}
    COMMENT "Making the man page of ${program}"
    VERBATIM)
  add_custom_target(${program}-man ALL DEPENDS "${page}")
  set(MARROWBY_MAN_PAGE_${program} "${page}.gz" PARENT_SCOPE)
endfunction()

marrowby_add_command_line_docs(marrowby-card
  SUMMARY "paint a victory card and save it as a JPEG"
  COMPLETION "${PROJECT_SOURCE_DIR}/programs/marrowby-card/marrowby-card.bash-completion")
marrowby_add_command_line_docs(marrowby-client
  SUMMARY "digests and client records of the client framework"
  COMPLETION "${PROJECT_SOURCE_DIR}/programs/marrowby-client/marrowby-client.bash-completion")
