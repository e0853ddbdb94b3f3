# Cross-builds Linux arm64 programs with Debian's g++-aarch64-linux-gnu. The
# tests run under qemu-aarch64 (Debian qemu-user-static) through the emulator
# setting; QEMU_LD_PREFIX (set by the test preset) finds the arm64 libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TAGNIX_CROSS aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${TAGNIX_CROSS}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TAGNIX_CROSS}-gcc REQUIRED)
find_program(CMAKE_STRIP NAMES ${TAGNIX_CROSS}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${TAGNIX_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TAGNIX_QEMU NAMES qemu-aarch64-static qemu-aarch64)
if(TAGNIX_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAGNIX_QEMU})
endif()
