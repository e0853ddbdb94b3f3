# The usage text's closing lines name the home page once it is set; while it
# is marked not set (.invalid), they name no place. The program and its tests
# are given them as TAGNIX_GET_IT and TAGNIX_DISCUSS_IT, each a line.
if(TAGNIX_HOMEPAGE MATCHES "\\.invalid(/|$)")
  set(TAGNIX_GET_IT "Get it from the tagnix source repository, where it is built and released.")
  set(TAGNIX_DISCUSS_IT "Discuss it on the issue tracker of the tagnix source repository.")
else()
  set(TAGNIX_GET_IT "Get it from ${TAGNIX_HOMEPAGE}, where it is built and released.")
  set(TAGNIX_DISCUSS_IT "Discuss it on the issue tracker of ${TAGNIX_HOMEPAGE}.")
endif()
add_compile_definitions("TAGNIX_GET_IT=\"${TAGNIX_GET_IT}\\n\"" "TAGNIX_DISCUSS_IT=\"${TAGNIX_DISCUSS_IT}\\n\"")
