# GoogleTest for the cross builds (Windows, macOS, Linux arm64): Debian's
# googletest sources, built with the cross compiler (Debian's libgtest is for
# the host alone).
set(TAGNIX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${TAGNIX_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${TAGNIX_GTEST_SOURCE} (Debian: googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${TAGNIX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

# One ctest test per binary: every run is a start-up of the emulator (Wine,
# qemu), which costs far more than a test case; and the binaries cannot be run
# at build time to list their cases.
function(gtest_discover_tests target)
  add_test(NAME ${target} COMMAND ${target})
endfunction()
