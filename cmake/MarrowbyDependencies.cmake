# Every outside library comes from Debian (scripts/bootstrap installs them).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/MarrowbyWindowsDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# marrowby-serve: Boost.Beast and Asio (headers only); nlohmann/json (the
# service and the batch).
if(MARROWBY_SERVE OR MARROWBY_FUZZ)
  find_package(Boost 1.74 REQUIRED)
endif()
find_package(nlohmann_json 3 REQUIRED)
# Loaded when first used, not linked: only fetching and the registry store
# need libcurl and SQLite (sysservices), and libcurl alone maps some thirty
# libraries into a process; only a look-up among installed fonts needs
# fontconfig (platform/gdi), which a card in its embedded faces never makes;
# HarfBuzz (platform/gdi) brings GLib, PCRE2 and graphite2, which a card
# loads only for a name that needs shaping; only a line that may run right
# to left needs FriBidi (platform/gdi). The build needs their headers;
# the programs find them by these names at run time, and the package depends
# on them by the same names (MarrowbyInstall.cmake).
set(MARROWBY_CURL_SONAME "libcurl.so.4")
set(MARROWBY_SQLITE_SONAME "libsqlite3.so.0")
set(MARROWBY_FONTCONFIG_SONAME "libfontconfig.so.1")
set(MARROWBY_HARFBUZZ_SONAME "libharfbuzz.so.0")
set(MARROWBY_FRIBIDI_SONAME "libfribidi.so.0")

# marrowby-card links static copies of libjpeg, libpng, zlib, pixman and
# FreeType (and of libstdc++), which saves the dynamic loader's work at every
# start (docs/decisions/static-card.md); every other program, test and benchmark links
# the shared ones, as the dialog shares them with Qt. Code links the wrappers
# marrowby_jpeg, marrowby_png, marrowby_pixman and marrowby_freetype: each
# gives the static archives to the executable that sets the target property
# MARROWBY_STATIC_LIBRARIES (marrowby_link_statically) and the shared library
# to every other. The property is read on the executable being linked, however
# deep in its static libraries the wrapper is.
option(MARROWBY_STATIC_CARD
       "Link marrowby-card against static libjpeg, libpng, zlib, pixman, FreeType and libstdc++" ON)
define_property(TARGET PROPERTY MARROWBY_STATIC_LIBRARIES
  BRIEF_DOCS "Link static copies of the wrapped libraries"
  FULL_DOCS "Set on an executable by marrowby_link_statically.")

# Stay shared in a static link: the C library's parts.
set(marrowby_system_libraries c m dl pthread rt)

# One imported target per archive, marrowby_static_<name> for lib<name>.a.
function(marrowby_static_archive name out)
  set(target marrowby_static_${name})
  if(NOT TARGET ${target})
    find_library(MARROWBY_STATIC_LIBRARY_${name} NAMES lib${name}.a HINTS ${ARGN})
    if(NOT MARROWBY_STATIC_LIBRARY_${name})
      message(FATAL_ERROR
        "lib${name}.a not found: MARROWBY_STATIC_CARD needs the static library of its "
        "Debian -dev package (scripts/bootstrap installs them), or configure with "
        "-DMARROWBY_STATIC_CARD=OFF")
    endif()
    add_library(${target} STATIC IMPORTED)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${MARROWBY_STATIC_LIBRARY_${name}}")
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

# The wrapper of one pkg_check_modules PREFIX. pkg-config --static lists the
# library and everything it needs in link order, with repeats (FreeType:
# freetype z png16 m z m z brotlidec brotlicommon); its last occurrences keep
# that order, and each archive is made to need the next one, so the linker
# sees every archive after the ones that use it.
function(marrowby_add_dependency wrapper prefix)
  add_library(${wrapper} INTERFACE)
  if(NOT MARROWBY_STATIC_CARD)
    target_link_libraries(${wrapper} INTERFACE PkgConfig::${prefix})
    return()
  endif()
  set(names ${${prefix}_STATIC_LIBRARIES})
  list(REVERSE names)
  list(REMOVE_DUPLICATES names)
  list(REVERSE names)
  set(archives "")
  set(system "")
  foreach(name IN LISTS names)
    if(name IN_LIST marrowby_system_libraries)
      list(APPEND system ${name})
    else()
      marrowby_static_archive(${name} archive ${${prefix}_STATIC_LIBRARY_DIRS})
      list(APPEND archives ${archive})
    endif()
  endforeach()
  list(GET archives 0 first)
  set(previous "")
  foreach(archive IN LISTS archives)
    if(previous)
      get_target_property(needs ${previous} INTERFACE_LINK_LIBRARIES)
      if(NOT archive IN_LIST needs)
        set_property(TARGET ${previous} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${archive})
      endif()
    endif()
    set(previous ${archive})
  endforeach()
  get_target_property(needs ${first} INTERFACE_LINK_LIBRARIES)
  foreach(name IN LISTS system)
    if(NOT name IN_LIST needs)
      set_property(TARGET ${first} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${name})
    endif()
  endforeach()
  target_include_directories(${wrapper} SYSTEM INTERFACE
    $<TARGET_PROPERTY:PkgConfig::${prefix},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${wrapper} INTERFACE
    $<TARGET_PROPERTY:PkgConfig::${prefix},INTERFACE_COMPILE_OPTIONS>)
  target_link_libraries(${wrapper} INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:MARROWBY_STATIC_LIBRARIES>>,${first},PkgConfig::${prefix}>")
endfunction()

marrowby_add_dependency(marrowby_jpeg JPEG)
marrowby_add_dependency(marrowby_png PNG)
marrowby_add_dependency(marrowby_pixman PIXMAN)
marrowby_add_dependency(marrowby_freetype FREETYPE)

# An executable that links the static copies: the wrapped libraries and
# libstdc++ and libgcc.
function(marrowby_link_statically target)
  if(MARROWBY_STATIC_CARD)
    set_target_properties(${target} PROPERTIES MARROWBY_STATIC_LIBRARIES ON)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

if(MARROWBY_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(MARROWBY_BENCH)
  find_package(benchmark REQUIRED)
endif()
if(MARROWBY_DIALOG)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
endif()
