# Man pages and bash completion of the programs.
#
# A man page is made from the program's own --help and --version by help2man
# at build time (when help2man is present), so the page says what the program
# says; its NAME, EXAMPLES and SEE ALSO come from <program>.h2m beside the
# program's source. cmake/man_page_examples.py then keeps the literal lines
# of --help (JSON) whole instead of filled and hyphenated. help2man runs in a UTF-8 locale: in its default "C" every
# Chinese character became '?'. build/<preset>/man/<program>.1, and .1.gz to
# install. The completion scripts live beside each program's source.
# MARROWBY_MAN_PAGE_<program> and MARROWBY_COMPLETION_<program> name the
# files for the install rules (cmake/MarrowbyInstall.cmake); the man page's
# is empty without help2man.

find_program(MARROWBY_HELP2MAN help2man)
find_program(MARROWBY_GZIP gzip)
find_program(MARROWBY_PYTHON3 python3)
set(MARROWBY_MAN_DIR "${PROJECT_BINARY_DIR}/man")

# marrowby_add_command_line_docs(<program> SOURCE_DIR <dir> [COMPLETION <file>])
function(marrowby_add_command_line_docs program)
  cmake_parse_arguments(ARG "" "SOURCE_DIR;COMPLETION" "" ${ARGN})
  if(NOT TARGET ${program})
    return()
  endif()
  set(MARROWBY_COMPLETION_${program} "${ARG_COMPLETION}" PARENT_SCOPE)
  set(MARROWBY_MAN_PAGE_${program} "" PARENT_SCOPE)
  if(NOT MARROWBY_HELP2MAN OR NOT MARROWBY_GZIP OR NOT MARROWBY_PYTHON3)
    message(STATUS "help2man, gzip or python3 not found: no man page for ${program}")
    return()
  endif()
  set(page "${MARROWBY_MAN_DIR}/${program}.1")
  set(include "${ARG_SOURCE_DIR}/${program}.h2m")
  add_custom_command(
    OUTPUT "${page}" "${page}.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${MARROWBY_MAN_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8
            "${MARROWBY_HELP2MAN}" --no-info --no-discard-stderr --section=1
            --locale=C.UTF-8 "--include=${include}" "--output=${page}"
            "$<TARGET_FILE:${program}>"
    COMMAND "${MARROWBY_PYTHON3}" "${PROJECT_SOURCE_DIR}/cmake/man_page_examples.py" "${page}"
    COMMAND "${MARROWBY_GZIP}" -9 -n -f -k "${page}"
    DEPENDS ${program} "${include}" "${PROJECT_SOURCE_DIR}/cmake/man_page_examples.py"
    COMMENT "Making the man page of ${program}"
    VERBATIM)
  add_custom_target(${program}-man ALL DEPENDS "${page}")
  set(MARROWBY_MAN_PAGE_${program} "${page}.gz" PARENT_SCOPE)
endfunction()

marrowby_add_command_line_docs(marrowby
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/programs/marrowby")
marrowby_add_command_line_docs(marrowby-card
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/programs/marrowby-card"
  COMPLETION "${PROJECT_SOURCE_DIR}/programs/marrowby-card/marrowby-card.bash-completion")
marrowby_add_command_line_docs(marrowby-client
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/programs/marrowby-client"
  COMPLETION "${PROJECT_SOURCE_DIR}/programs/marrowby-client/marrowby-client.bash-completion")
marrowby_add_command_line_docs(marrowby-serve
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/programs/marrowby-serve")
