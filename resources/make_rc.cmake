# Writes a resource script for windres from a resource list (the format of
# resources.list): each resource as a user-defined resource of its type and
# id, holding the file's bytes unchanged, so FindResourceW finds on Windows
# exactly the bytes the Linux pack carries.
# cmake -DLIST=<list> -DROOT=<folder> -DOUT=<script.rc> -P make_rc.cmake
file(STRINGS "${LIST}" lines ENCODING UTF-8)
set(script "// Made from ${LIST} by make_rc.cmake; do not edit.\n#pragma code_page(65001)\n")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([^ \t]+)[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]+(.+)$")
    message(FATAL_ERROR "${LIST}: not TYPE ID LANGUAGE PATH: ${line}")
  endif()
  set(type "${CMAKE_MATCH_1}")
  set(id "${CMAKE_MATCH_2}")
  set(language "${CMAKE_MATCH_3}")
  set(path "${ROOT}/${CMAKE_MATCH_4}")
  math(EXPR language "${language}")
  math(EXPR primary "${language} & 1023")
  math(EXPR sub "${language} >> 10")
  # Names are written upper-case, as the resource compiler stores them and
  # as FindResourceW looks them up (without regard to case).
  string(TOUPPER "${type}" type)
  string(TOUPPER "${id}" id)
  string(REPLACE "\\" "/" path "${path}")
  string(APPEND script "LANGUAGE ${primary}, ${sub}\n${id} ${type} \"${path}\"\n")
endforeach()
file(WRITE "${OUT}.new" "${script}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
