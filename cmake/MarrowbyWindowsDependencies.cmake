# Windows: the libraries the card links come static from the prefix that
# scripts/windows cross-builds from Debian's source packages
# (MARROWBY_WINDOWS_PREFIX, in the toolchain file's find root); zlib from
# Debian's libz-mingw-w64-dev. Neither fontconfig (the Fonts folder stands in,
# platform/gdi/system_fonts_win.cpp), SQLite, libcurl, Qt nor Boost.Beast is
# used on Windows: marrowby-serve and the Qt dialog are Linux-only.
if(NOT MARROWBY_WINDOWS_PREFIX)
  message(FATAL_ERROR "MARROWBY_WINDOWS_PREFIX is not set: scripts/windows builds the libraries and sets it")
endif()
find_package(Threads REQUIRED)

# marrowby_<name>: the archives (in link order) and the include folders.
function(marrowby_windows_dependency wrapper)
  cmake_parse_arguments(ARG "" "" "ARCHIVES;INCLUDES;DEFINES" ${ARGN})
  add_library(${wrapper} INTERFACE)
  foreach(archive IN LISTS ARG_ARCHIVES)
    find_library(MARROWBY_WIN_${archive} NAMES lib${archive}.a REQUIRED)
    target_link_libraries(${wrapper} INTERFACE "${MARROWBY_WIN_${archive}}")
  endforeach()
  foreach(folder IN LISTS ARG_INCLUDES)
    target_include_directories(${wrapper} SYSTEM INTERFACE "${MARROWBY_WINDOWS_PREFIX}/include/${folder}")
  endforeach()
  target_compile_definitions(${wrapper} INTERFACE ${ARG_DEFINES})
endfunction()

marrowby_windows_dependency(marrowby_zlib ARCHIVES z)
marrowby_windows_dependency(marrowby_jpeg ARCHIVES jpeg INCLUDES .)
marrowby_windows_dependency(marrowby_png ARCHIVES png16 INCLUDES libpng16 .)
target_link_libraries(marrowby_png INTERFACE marrowby_zlib)
marrowby_windows_dependency(marrowby_pixman ARCHIVES pixman-1 INCLUDES pixman-1)
marrowby_windows_dependency(marrowby_freetype ARCHIVES freetype INCLUDES freetype2)
target_link_libraries(marrowby_freetype INTERFACE marrowby_png marrowby_zlib)
marrowby_windows_dependency(marrowby_harfbuzz ARCHIVES harfbuzz INCLUDES harfbuzz)
marrowby_windows_dependency(marrowby_fribidi ARCHIVES fribidi INCLUDES fribidi DEFINES FRIBIDI_LIB_STATIC)

# Every program is one static file importing only Windows' own DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
option(MARROWBY_STATIC_CARD "Kept for the Linux presets; Windows programs are always static" ON)
function(marrowby_link_statically target)
endfunction()

if(MARROWBY_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
find_package(nlohmann_json 3 REQUIRED)

# The names the test suites link on Linux.
add_library(PkgConfig::PNG ALIAS marrowby_png)
add_library(PkgConfig::JPEG ALIAS marrowby_jpeg)
add_library(PkgConfig::FREETYPE ALIAS marrowby_freetype)
# sysservices names libcurl's and SQLite's headers on Linux; on Windows
# WinINet and the registry take their place, so the names stand for nothing.
foreach(name CURL SQLITE FONTCONFIG)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
endforeach()
