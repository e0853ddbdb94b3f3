# Run by CPack on the staged files before it builds a package. For every
# package: the programs lose their .comment section (the compiler's version
# strings), and the manual pages are compressed with gzip -9n (no name or time
# stamp in the header, so the same files give the same package). For the .deb
# it adds what Debian wants beside the program, the copyright file and the
# changelog (compressed as well), and moves the zsh completion to Debian's
# vendor-completions; for the .rpm it adds the licence.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(program tagnix tagnix-undo)
  execute_process(COMMAND "${CPACK_TAGNIX_OBJCOPY}" --remove-section=.comment "${root}/bin/${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_TAGNIX_OBJCOPY} could not remove the .comment section of ${program}")
  endif()
endforeach()

find_program(GZIP gzip REQUIRED)
function(compress file)
  execute_process(COMMAND ${GZIP} -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
endfunction()

file(GLOB pages "${root}/${CPACK_TAGNIX_MANDIR}/man*/*.[0-9]")
foreach(page IN LISTS pages)
  compress("${page}")
endforeach()

if(CPACK_GENERATOR STREQUAL "RPM")
  set(licenses "${root}/share/licenses/${CPACK_PACKAGE_NAME}")
  file(MAKE_DIRECTORY "${licenses}")
  file(COPY_FILE "${CPACK_TAGNIX_LICENSE}" "${licenses}/LICENSE")
  file(CHMOD "${licenses}/LICENSE" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

if(NOT CPACK_DEBIAN_PACKAGE_SHLIBDEPS AND CPACK_DEBIAN_PACKAGE_DEPENDS STREQUAL "")
  message(FATAL_ERROR "A cross-built .deb needs its Depends: -DTAGNIX_DEB_DEPENDS=... (scripts/package.sh passes it)")
endif()

file(MAKE_DIRECTORY "${root}/share/zsh/vendor-completions")
file(RENAME "${root}/share/zsh/site-functions/_tagnix" "${root}/share/zsh/vendor-completions/_tagnix")
file(REMOVE_RECURSE "${root}/share/zsh/site-functions")

set(doc "${root}/share/doc/${CPACK_DEBIAN_PACKAGE_NAME}")

file(MAKE_DIRECTORY "${doc}")
foreach(file IN LISTS CPACK_TAGNIX_DEBIAN_DOC_FILES)
  get_filename_component(name "${file}" NAME)
  file(COPY_FILE "${file}" "${doc}/${name}")
  file(CHMOD "${doc}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
compress("${doc}/changelog")
