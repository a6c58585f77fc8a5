# The hardening Debian's own packages are built with (dpkg-buildflags with hardening=+all):
# stack protector, fortified C library calls, a position-independent executable, and relocation
# tables read-only and bound at start-up (RELRO and BIND_NOW). For the Linux programs of the
# optimised configurations; the sanitizer builds bring their own instrumentation, and the
# Windows and browser programs are not built for Debian.
option(VABRIX_HARDENING "Build the Linux programs with Debian's hardening flags" ON)
if(VABRIX_HARDENING AND NOT WIN32 AND NOT EMSCRIPTEN AND NOT VABRIX_SANITIZE AND
   CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat
                      -Werror=format-security -Wdate-time)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    add_compile_options(-fcf-protection)
  endif()
  # Fortification needs the optimiser; the Debug configuration goes without it.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
