# Cross-builds Windows x64 programs with mingw-w64 (Debian g++-mingw-w64-x86-64).
# The runtime is linked statically, so that each .exe runs on its own; the
# GoogleTest binaries run under Wine through the emulator setting.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAGNIX_MINGW x86_64-w64-mingw32)
# The posix-threads compiler has std::thread and std::mutex, which GoogleTest
# may use; the program itself needs neither.
find_program(CMAKE_CXX_COMPILER NAMES ${TAGNIX_MINGW}-g++-posix ${TAGNIX_MINGW}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TAGNIX_MINGW}-gcc-posix ${TAGNIX_MINGW}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TAGNIX_MINGW}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TAGNIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(TAGNIX_WINE NAMES wine wine64)
if(TAGNIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAGNIX_WINE})
endif()
