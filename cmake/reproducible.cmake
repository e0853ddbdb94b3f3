# The same sources give the same programs wherever they are built: no path of
# the source or build folder in them (__FILE__, debug information), and no
# link time in the header of a Windows .exe.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
