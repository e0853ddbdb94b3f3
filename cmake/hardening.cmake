# Hardened ELF programs, as Debian builds its packages: fortified libc calls
# (where the optimiser runs: _FORTIFY_SOURCE needs it), a stack protector,
# stack clash protection, control-flow protection (CET on x86-64, branch
# protection on arm64), position-independent executables and full RELRO
# (relocations read-only after start-up, every symbol bound then).
if(TAGNIX_STATIC)
  # One file that runs on any Linux of its processor, glibc and libstdc++
  # linked in, still position-independent (CMake's own PIE flags would link
  # -pie after -static-pie, which undoes it).
  add_compile_options(-fPIE)
  add_link_options(-static-pie)
else()
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # The libraries are linked into the programs and their tests alone, never
  # into a shared library: built as for an executable (CMake's default for a
  # static library is -fPIC), their calls to one another take no PLT, their
  # globals no GOT, and thread_local needs no __tls_get_addr.
  add_compile_options(-fPIE)
endif()
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2> -fstack-protector-strong
                    -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  add_compile_options(-fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  add_compile_options(-mbranch-protection=standard)
endif()
add_link_options(-Wl,-z,relro,-z,now)
