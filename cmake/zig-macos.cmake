# Cross-builds macOS programs with Zig's C++ compiler (clang and libc++ with
# Zig's own macOS headers and libraries). zig is taken from the ZIG
# environment variable or from PATH. TAGNIX_MACOS_ARCH picks the processor:
# aarch64 (the default) or x86_64. Nothing built here runs on this machine.
set(CMAKE_SYSTEM_NAME Darwin)
set(TAGNIX_MACOS_ARCH aarch64 CACHE STRING "macOS processor: aarch64 or x86_64")
set(CMAKE_SYSTEM_PROCESSOR ${TAGNIX_MACOS_ARCH})
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "" FORCE)

if(DEFINED ENV{ZIG} AND NOT "$ENV{ZIG}" STREQUAL "")
  set(TAGNIX_ZIG "$ENV{ZIG}")
else()
  find_program(TAGNIX_ZIG zig REQUIRED)
endif()

# CMake wants one program per tool: small wrappers that call zig with the
# target, written once into the build folder.
set(wrappers "${CMAKE_BINARY_DIR}/zig-${TAGNIX_MACOS_ARCH}-macos")
foreach(tool cc c++ ar ranlib)
  set(target_flag "")
  if(tool MATCHES "^c")
    set(target_flag "-target ${TAGNIX_MACOS_ARCH}-macos")
  endif()
  file(WRITE "${wrappers}/${tool}.in" "#!/bin/sh\nexec \"${TAGNIX_ZIG}\" ${tool} ${target_flag} \"$@\"\n")
  file(CHMOD "${wrappers}/${tool}.in" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                  WORLD_READ WORLD_EXECUTE)
  file(RENAME "${wrappers}/${tool}.in" "${wrappers}/${tool}")
endforeach()
set(CMAKE_C_COMPILER "${wrappers}/cc") # for GoogleTest
set(CMAKE_CXX_COMPILER "${wrappers}/c++")
set(CMAKE_AR "${wrappers}/ar" CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB "${wrappers}/ranlib" CACHE FILEPATH "" FORCE)
# Only an install on a Mac would rewrite library paths; none is made here.
find_program(TAGNIX_TRUE true REQUIRED)
set(CMAKE_INSTALL_NAME_TOOL "${TAGNIX_TRUE}" CACHE FILEPATH "" FORCE)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
