# Windows only: the application manifest (UTF-8 process code page) and the
# Windows libraries the command layer calls.
enable_language(RC)
# Its own library, so that the C++ warning flags never reach the resource compiler.
add_library(tagnix_manifest OBJECT ${PROJECT_SOURCE_DIR}/src/win/tagnix.rc)
target_link_libraries(tagnix PRIVATE tagnix_manifest)
target_link_libraries(tagnix_platform PUBLIC shell32)
target_link_libraries(tagnix-undo PRIVATE tagnix_manifest)
