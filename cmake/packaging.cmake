# Install rules and packages. On Linux and macOS: tagnix and tagnix-undo, their
# manual pages and the bash completion, packed into a .deb on Linux (a .tar.gz
# elsewhere). For Windows: the two .exe files, a short read-me and the licence
# in a .zip.
# The version of every file here comes from project().
include(GNUInstallDirs)

set(TAGNIX_DOC_DIR ${CMAKE_CURRENT_LIST_DIR}/../doc)

if(WIN32)
  # Unpacked anywhere and run from there: tagnix.exe beside its read-me.
  install(TARGETS tagnix tagnix-undo RUNTIME DESTINATION .)
  configure_file(${TAGNIX_DOC_DIR}/README-windows.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${TAGNIX_DOC_DIR}/../LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  install(TARGETS tagnix tagnix-undo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(page tagnix.1 tagnix-undo.1)
    configure_file(${TAGNIX_DOC_DIR}/${page}.in ${CMAKE_CURRENT_BINARY_DIR}/${page} @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  # Where bash-completion looks for the completion of a command by its name.
  install(FILES ${TAGNIX_DOC_DIR}/completion/tagnix DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

set(CPACK_PACKAGE_NAME tagnix)
set(CPACK_PACKAGE_VENDOR "the tagnix developers")
set(CPACK_PACKAGE_CONTACT "tagnix developers <tagnix@example.org>"
    CACHE STRING "Maintainer of the packages, as Name <address>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tidy the bracketed tags in the names of video files")
set(CPACK_PACKAGE_DESCRIPTION
    "tagnix finds the bracketed tags of a release name, leaves out the checksums
and format words it recognises, moves a leading group tag behind the
description, shows the proposed name and renames the file only after a
lower-case y. It never replaces an existing file. tagnix-undo takes back
the renames of saved tagnix output, newest first, asking before each.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tagnix-${PROJECT_VERSION}-win64")
elseif(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME tagnix)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

  # Files a Debian package carries beside the program; the staging script
  # puts them in, and compresses the manual page as Debian wants it.
  set(TAGNIX_CHANGELOG ${TAGNIX_DOC_DIR}/debian/changelog)
  file(STRINGS ${TAGNIX_CHANGELOG} TAGNIX_CHANGELOG_TOP LIMIT_COUNT 1)
  if(NOT TAGNIX_CHANGELOG_TOP MATCHES "^tagnix \\(${PROJECT_VERSION}\\) ")
    message(WARNING "doc/debian/changelog has no entry for ${PROJECT_VERSION} at its top: "
                    "add one before building the .deb")
  endif()
  set(CPACK_TAGNIX_DEBIAN_DOC_FILES ${TAGNIX_DOC_DIR}/debian/copyright ${TAGNIX_CHANGELOG})
  set(CPACK_TAGNIX_MANDIR ${CMAKE_INSTALL_MANDIR})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-staging.cmake)
endif()

include(CPack)
