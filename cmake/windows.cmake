# Windows only: the application manifest (UTF-8 process code page) and the
# Windows libraries the command layer calls.
enable_language(RC)
# Its own library, so that the C++ warning flags never reach the resource compiler.
add_library(tagnix_manifest OBJECT ${PROJECT_SOURCE_DIR}/src/platform/win32/tagnix.rc)
# The manifest's version is project()'s, in the four numbers it wants.
set(TAGNIX_MANIFEST_VERSION ${PROJECT_VERSION_MAJOR})
foreach(part MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    string(APPEND TAGNIX_MANIFEST_VERSION ".0")
  else()
    string(APPEND TAGNIX_MANIFEST_VERSION ".${PROJECT_VERSION_${part}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/src/platform/win32/tagnix.exe.manifest.in ${CMAKE_CURRENT_BINARY_DIR}/win/tagnix.exe.manifest
               @ONLY)
# windres finds the file that tagnix.rc names on its include path.
target_include_directories(tagnix_manifest PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/win)
target_link_libraries(tagnix PRIVATE tagnix_manifest)
target_link_libraries(tagnix_platform PUBLIC shell32)
target_link_libraries(tagnix-undo PRIVATE tagnix_manifest)
