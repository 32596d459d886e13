# Installs the build into a scratch prefix and checks what a desktop finds
# there: the three programs, the launcher entry and metainfo (each passing
# its validator), the icon in every hicolor size, the command-line programs'
# man pages and bash completion.
# cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected
  bin/marrowby bin/marrowby-card bin/marrowby-client
  share/applications/${APP_ID}.desktop
  share/metainfo/${APP_ID}.metainfo.xml
  share/doc/marrowby/README.md
  share/doc/marrowby/copyright share/doc/marrowby/changelog.gz
  share/doc/marrowby/docs/client-records.md share/doc/marrowby/docs/card-example.jpg
  share/lintian/overrides/marrowby
  share/man/man1/marrowby.1.gz
  share/man/man1/marrowby-card.1.gz share/man/man1/marrowby-client.1.gz
  share/bash-completion/completions/marrowby-card
  share/bash-completion/completions/marrowby-client)
foreach(size IN ITEMS 16 24 32 48 64 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(path IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

execute_process(COMMAND desktop-file-validate "${PREFIX}/share/applications/${APP_ID}.desktop"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net --explain
                        "${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
# The man pages are UTF-8 (in help2man's default C locale every Chinese
# character became '?'), with the EXAMPLES and SEE ALSO of the .h2m files.
foreach(row IN ITEMS "marrowby|一键生成" "marrowby-card|游戏ID4" "marrowby-client|update check")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 program)
  list(GET row 1 text)
  execute_process(COMMAND gzip -dc "${PREFIX}/share/man/man1/${program}.1.gz"
                  OUTPUT_VARIABLE page RESULT_VARIABLE status)
  string(FIND "${page}" "${text}" at)
  if(NOT status EQUAL 0 OR at EQUAL -1 OR NOT page MATCHES "\\.SH EXAMPLES"
     OR NOT page MATCHES "\\.SH \"SEE ALSO\"")
    message(FATAL_ERROR "man page of ${program}: no '${text}', EXAMPLES or SEE ALSO")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
