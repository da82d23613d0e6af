# cpp-httplib (the stand-in and the tests' loopback servers) as the target
# vantel_httplib. Debian builds it with meson: a compiled library and a
# pkg-config file. Homebrew builds it with CMake, whose install writes
# httplibConfig.cmake and no .pc file; the header alone does as well.
if(TARGET vantel_httplib)
  return()
endif()
add_library(vantel_httplib INTERFACE)
if(APPLE)
  find_package(httplib CONFIG QUIET)
  if(TARGET httplib::httplib)
    target_link_libraries(vantel_httplib INTERFACE httplib::httplib)
  else()
    find_path(VANTEL_HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
    target_include_directories(vantel_httplib SYSTEM INTERFACE ${VANTEL_HTTPLIB_INCLUDE_DIR})
    target_link_libraries(vantel_httplib INTERFACE Threads::Threads)
  endif()
else()
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(vantel_httplib INTERFACE PkgConfig::HTTPLIB)
endif()
