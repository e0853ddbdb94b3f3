# Install rules and packages. On Linux and macOS: tagnix and tagnix-undo, their
# manual pages, a read-me and the bash, zsh and fish completions, packed into
# a .deb and an .rpm on Linux (a .tar.gz elsewhere). For Windows: the two .exe files, a short read-me and the licence
# in a .zip.
# The version of every file here comes from project(), the home page and the
# contact from the settings beside it.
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
  # Where bash-completion and fish look for the completion of a command by its
  # name, and where zsh's compinit finds _tagnix (the .deb moves it to
  # Debian's vendor-completions).
  install(FILES ${TAGNIX_DOC_DIR}/completion/tagnix ${TAGNIX_DOC_DIR}/completion/tagnix-undo
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES ${TAGNIX_DOC_DIR}/completion/_tagnix DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
  install(FILES ${TAGNIX_DOC_DIR}/completion/tagnix.fish ${TAGNIX_DOC_DIR}/completion/tagnix-undo.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
  configure_file(${TAGNIX_DOC_DIR}/README.in ${CMAKE_CURRENT_BINARY_DIR}/README @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# Every install writes install_manifest.txt anew, and so does CPack's staging
# install, with the paths of the package and not of the staging folder: after
# two installs, or a package, it no longer lists what cmake --install put on
# this machine. installed_files.txt keeps the files of every install that was
# not staged (DESTDIR unset), for removing them again. Last of the install
# rules, so that it sees every file.
set(TAGNIX_INSTALLED_FILES ${CMAKE_BINARY_DIR}/installed_files.txt)
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(installed)
    if(EXISTS \"${TAGNIX_INSTALLED_FILES}\")
      file(STRINGS \"${TAGNIX_INSTALLED_FILES}\" installed)
    endif()
    list(APPEND installed \${CMAKE_INSTALL_MANIFEST_FILES})
    list(REMOVE_DUPLICATES installed)
    list(JOIN installed \"\\n\" text)
    file(WRITE \"${TAGNIX_INSTALLED_FILES}\" \"\${text}\\n\")
  endif()")

set(CPACK_PACKAGE_NAME tagnix)
set(CPACK_PACKAGE_VENDOR "the tagnix developers")
set(CPACK_PACKAGE_CONTACT "${TAGNIX_CONTACT}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TAGNIX_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tidy the bracketed tags in the names of video files")
set(CPACK_PACKAGE_DESCRIPTION
    "tagnix finds the bracketed tags of a release name, leaves out the checksums
and format words it recognises, moves a leading group tag behind the
description, shows the proposed name and renames the file only after a
lower-case y. It never replaces an existing file. tagnix-undo takes back
the renames of saved tagnix output, newest first, asking before each.")
set(CPACK_STRIP_FILES ON)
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
  if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps knows the host's libraries only: a cross-built .deb takes
    # the Depends of a native build of the same sources with the same compiler
    # version (scripts/package.sh passes it), whose symbol versions are the same.
    # The staging script refuses to pack it without.
    set(TAGNIX_DEB_DEPENDS "" CACHE STRING "Depends of a cross-built .deb")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TAGNIX_DEB_DEPENDS}")
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    endif()
  endif()

  # Both packages' changelogs come from CHANGELOG.md.
  include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
  set(TAGNIX_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog)
  tagnix_changelogs(${PROJECT_SOURCE_DIR}/CHANGELOG.md "${CPACK_PACKAGE_CONTACT}" ${TAGNIX_CHANGELOG}
                    ${CMAKE_CURRENT_BINARY_DIR}/rpm/changelog TAGNIX_CHANGELOG_TOP)
  if(NOT TAGNIX_CHANGELOG_TOP STREQUAL PROJECT_VERSION)
    message(WARNING "CHANGELOG.md has no release ${PROJECT_VERSION} at its top: add one before building the packages")
  endif()

  # Files a Debian package carries beside the program; the staging script
  # puts them in, and compresses the manual page as Debian wants it.
  set(CPACK_TAGNIX_DEBIAN_DOC_FILES ${TAGNIX_DOC_DIR}/debian/copyright ${TAGNIX_CHANGELOG})
  set(CPACK_TAGNIX_MANDIR ${CMAKE_INSTALL_MANDIR})
  set(CPACK_TAGNIX_OBJCOPY ${CMAKE_OBJCOPY})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-staging.cmake)

  # The .rpm, built by cpack -G RPM from the same build (scripts/package.sh).
  # It owns none of the completion folders nor the manual's: other packages
  # do. The staging script compresses its manual pages too.
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_SUMMARY "Tidy the bracketed tags in the names of video files")
  set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_GROUP "Applications/File")
  set(CPACK_RPM_PACKAGE_URL "${TAGNIX_HOMEPAGE}")
  set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm/changelog)
  # The licence, which the staging script puts in for the .rpm alone (the
  # .deb's copyright file holds it).
  set(CPACK_TAGNIX_LICENSE ${TAGNIX_DOC_DIR}/../LICENSE)
  set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/tagnix/LICENSE")
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
      /usr/share/licenses /usr/share/man /usr/share/man/man1 /usr/share/bash-completion /usr/share/bash-completion/completions /usr/share/zsh
      /usr/share/zsh/site-functions /usr/share/fish /usr/share/fish/vendor_completions.d)
  # No /usr/lib/.build-id links: they would clash between two builds' packages.
  # The build time and every file's time are SOURCE_DATE_EPOCH's where that is
  # set (scripts/package.sh sets it to the commit's time), so that one commit
  # gives one package.
  set(CPACK_RPM_SPEC_MORE_DEFINE
      "%define _build_id_links none
%define packager ${CPACK_PACKAGE_CONTACT}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")
endif()

include(CPack)
