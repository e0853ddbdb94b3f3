# Run by CPack on the staged files before it builds a package. For the .deb
# it adds what Debian wants beside the program: the copyright file, the
# changelog and the manual page, both compressed with gzip -9n (no name or
# time stamp in the header, so the same files give the same package).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(GZIP gzip REQUIRED)
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_DEBIAN_PACKAGE_NAME}")

function(compress file)
  execute_process(COMMAND ${GZIP} -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
endfunction()

file(MAKE_DIRECTORY "${doc}")
foreach(file IN LISTS CPACK_TAGNIX_DEBIAN_DOC_FILES)
  get_filename_component(name "${file}" NAME)
  file(COPY_FILE "${file}" "${doc}/${name}")
  file(CHMOD "${doc}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
compress("${doc}/changelog")

file(GLOB pages "${root}/${CPACK_TAGNIX_MANDIR}/man*/*.[0-9]")
foreach(page IN LISTS pages)
  compress("${page}")
endforeach()
