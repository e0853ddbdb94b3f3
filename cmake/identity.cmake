# The usage text's closing lines name the home page once it is set; while it
# is marked not set (.invalid), they name no place. The program and its tests
# include the header made here.
if(TAGNIX_HOMEPAGE MATCHES "\\.invalid(/|$)")
  set(TAGNIX_GET_IT "Get it from the tagnix source repository, where it is built and released.")
  set(TAGNIX_DISCUSS_IT "Discuss it on the issue tracker of the tagnix source repository.")
else()
  set(TAGNIX_GET_IT "Get it from ${TAGNIX_HOMEPAGE}, where it is built and released.")
  set(TAGNIX_DISCUSS_IT "Discuss it on the issue tracker of ${TAGNIX_HOMEPAGE}.")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/identity.h.in ${PROJECT_BINARY_DIR}/identity/identity.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/identity)
