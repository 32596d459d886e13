# Writes a resource script for windres from a resource list (the format of
# resources.list): each resource as a user-defined resource of its type and
# id, holding the file's bytes unchanged, so FindResourceW finds on Windows
# exactly the bytes the Linux pack carries. Two standard types take the form
# the system's own calls read: an icon (type 14, a whole .ico file) becomes
# an ICON group with its images (LoadImageW), a string (type 6, UTF-16LE
# text) an entry of a STRINGTABLE (LoadStringW).
# With -DLAYOUTS=<folder> (the host's `respack --layouts`), each JPEG's segment
# layout there goes in too, as the JPEGSEGMENTS resource the Linux pack has.
# cmake -DLIST=<list> -DROOT=<folder> -DOUT=<script.rc> [-DLAYOUTS=<folder>] -P make_rc.cmake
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
  set(layout "${LAYOUTS}/${type}_${id}_${language}.jpegsegments")
  math(EXPR primary "${language} & 1023")
  math(EXPR sub "${language} >> 10")
  # Names are written upper-case, as the resource compiler stores them and
  # as FindResourceW looks them up (without regard to case).
  string(TOUPPER "${type}" type)
  string(TOUPPER "${id}" id)
  string(REPLACE "\\" "/" path "${path}")
  if(type STREQUAL "14")
    string(APPEND script "LANGUAGE ${primary}, ${sub}\n${id} ICON \"${path}\"\n")
  elseif(type STREQUAL "6")
    # Every UTF-16 unit as an escape: no quoting, no code page in the way.
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" length)
    set(text "")
    set(at 0)
    while(at LESS length)
      string(SUBSTRING "${hex}" ${at} 2 low)
      math(EXPR high_at "${at} + 2")
      string(SUBSTRING "${hex}" ${high_at} 2 high)
      string(APPEND text "\\x${high}${low}")
      math(EXPR at "${at} + 4")
    endwhile()
    string(APPEND script "LANGUAGE ${primary}, ${sub}\nSTRINGTABLE\nBEGIN\n  ${id}, L\"${text}\"\nEND\n")
  else()
    string(APPEND script "LANGUAGE ${primary}, ${sub}\n${id} ${type} \"${path}\"\n")
  endif()
  if(LAYOUTS AND EXISTS "${layout}")
    string(APPEND script "LANGUAGE ${primary}, ${sub}\n${id} JPEGSEGMENTS \"${layout}\"\n")
  endif()
endforeach()
file(WRITE "${OUT}.new" "${script}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
