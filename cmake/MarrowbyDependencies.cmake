# Every outside library comes from Debian (scripts/bootstrap installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# Loaded when first used, not linked: only fetching and the registry store
# need libcurl and SQLite (sysservices), and libcurl alone maps some thirty
# libraries into a process; only a look-up among installed fonts needs
# fontconfig (platform/gdi), which a card in its embedded faces never makes;
# HarfBuzz (platform/gdi) brings GLib, PCRE2 and graphite2, which a card
# loads on a second core while it decodes. The build needs their headers;
# the programs find them by these names at run time, and the package depends
# on them by the same names (MarrowbyInstall.cmake).
set(MARROWBY_CURL_SONAME "libcurl.so.4")
set(MARROWBY_SQLITE_SONAME "libsqlite3.so.0")
set(MARROWBY_FONTCONFIG_SONAME "libfontconfig.so.1")
set(MARROWBY_HARFBUZZ_SONAME "libharfbuzz.so.0")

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
