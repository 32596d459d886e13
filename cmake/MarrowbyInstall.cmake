# Every install rule and the packaging, in one place. Programs go to bin/,
# the dialog's desktop entry, metainfo and icons to the freedesktop places,
# documents to share/doc/marrowby. Man pages and shell completions belong
# here too.
include(GNUInstallDirs)

foreach(program IN ITEMS marrowby marrowby-card marrowby-client marrowby-serve)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()

if(TARGET marrowby)
  install(FILES "${MARROWBY_DESKTOP_DIR}/${MARROWBY_APP_ID}.desktop"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT programs)
  install(FILES "${MARROWBY_DESKTOP_DIR}/${MARROWBY_APP_ID}.metainfo.xml"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT programs)
  install(DIRECTORY "${MARROWBY_DESKTOP_DIR}/icons/hicolor"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT programs)
endif()

# marrowby-serve carries its page inside itself. Beside it: the systemd unit
# (not enabled: `systemctl enable --now marrowby-serve`), an nginx site that
# caches the card URLs; how to run several is in docs/ (installed below).
if(TARGET marrowby-serve)
  set(marrowby_serve_deploy "${PROJECT_SOURCE_DIR}/programs/marrowby-serve/deploy")
  # The unit names the installed program, so it is made when the prefix is
  # known: at install time (cpack installs with its own prefix).
  install(CODE "
    set(MARROWBY_SERVE_BIN \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/marrowby-serve\")
    set(MARROWBY_SERVE_DOC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/marrowby/docs/serve-deploy.md\")
    configure_file(\"${marrowby_serve_deploy}/marrowby-serve.service.in\"
                   \"${PROJECT_BINARY_DIR}/unit/marrowby-serve.service\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\"
         TYPE FILE FILES \"${PROJECT_BINARY_DIR}/unit/marrowby-serve.service\")"
    COMPONENT programs)
  install(FILES "${marrowby_serve_deploy}/nginx-marrowby-serve.conf" RENAME marrowby-serve.conf
          DESTINATION ${CMAKE_INSTALL_DATADIR}/marrowby/nginx COMPONENT programs)
endif()

# The programs' man pages (made from their --help) and the command-line
# programs' bash completion (cmake/MarrowbyCommandLineDocs.cmake).
foreach(program IN ITEMS marrowby marrowby-card marrowby-client marrowby-serve)
  if(MARROWBY_MAN_PAGE_${program})
    install(FILES "${MARROWBY_MAN_PAGE_${program}}"
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  endif()
  if(MARROWBY_COMPLETION_${program})
    install(FILES "${MARROWBY_COMPLETION_${program}}" RENAME ${program}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT programs)
  endif()
endforeach()

install(FILES README.md resources/fonts/OFL-Ruda.txt resources/fonts/OFL-Overpass.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marrowby COMPONENT programs)

# docs/ beside the README, which points into it (its pictures too), so that
# the installed README and the programs' help point at files that are there.
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marrowby COMPONENT programs)

# The package's own papers, where Debian looks for them: the machine-readable
# copyright file, the changelog (gzipped), and the lintian override for the
# libraries marrowby-card carries on purpose (packaging/).
configure_file(packaging/changelog.in "${PROJECT_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(
  OUTPUT "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
  COMMAND gzip -9 -n -f -k "${PROJECT_BINARY_DIR}/packaging/changelog"
  DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog"
  VERBATIM)
add_custom_target(marrowby_changelog ALL DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
install(FILES packaging/copyright "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marrowby COMPONENT programs)
install(FILES packaging/marrowby.lintian-overrides RENAME marrowby
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT programs)

# cpack -G DEB: one package with the four programs. Library dependencies
# come from dpkg-shlibdeps; what is loaded at run time without being linked
# (fonts, Qt's translations) is named here.
set(CPACK_PACKAGE_NAME "marrowby")
set(CPACK_PACKAGE_VENDOR "Marrowby")
set(CPACK_PACKAGE_CONTACT "Marrowby maintainers <maintainers@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "victory-card generator for battle-royale matches")
set(CPACK_PACKAGE_DESCRIPTION
    "Marrowby paints the victory card of a battle-royale match: a mode, up to four\n"
    "player names and a kill count go in, invented scores are added, and the card\n"
    "is saved as a 1920x1080 JPEG picture. marrowby is the desktop dialog with a\n"
    "live preview, marrowby-card the same generator on the command line,\n"
    "marrowby-serve the cards over HTTP with a web page (a systemd unit and an\n"
    "nginx site come with it), and marrowby-client a tool for the records of the\n"
    "client framework.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "${MARROWBY_HOME_PAGE_URL}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees only what is linked. libcurl, SQLite, fontconfig,
# HarfBuzz and FriBidi are loaded at run time (sysservices, platform/gdi), so
# the packages that hold their sonames here are named, at least at the
# version built against.
set(marrowby_loaded_depends "")
foreach(library IN ITEMS CURL SQLITE FONTCONFIG HARFBUZZ FRIBIDI)
  set(soname "${MARROWBY_${library}_SONAME}")
  execute_process(COMMAND dpkg-query --search "*/${soname}"
                  OUTPUT_VARIABLE owners RESULT_VARIABLE status ERROR_QUIET)
  string(REGEX MATCH "^[^:, ]+" package "${owners}")
  if(status EQUAL 0 AND package)
    list(APPEND marrowby_loaded_depends "${package} (>= ${${library}_VERSION})")
  else()
    message(WARNING "No installed Debian package holds ${soname}: the package will not depend on it.")
  endif()
endforeach()
# Chinese names on the card (fontconfig falls back to Noto CJK) and the
# dialog's Song face.
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${marrowby_loaded_depends}
       "fonts-noto-cjk" "fonts-arphic-uming")
# Chinese texts in Qt's own dialogs; the banner opens the browser via
# xdg-open; names in the other scripts (Devanagari, Thai, Ethiopic, Arabic
# ...) fall back to the Noto core faces, else they show boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils, fonts-noto-core")
# nginx in front of marrowby-serve, with the site the package ships.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland, nginx")
include(CPack)
