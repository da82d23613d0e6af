# Xvfb, X11 probes and the recording xdg-open the window tests share.
if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()
set(window_support_sources
  window_session.cpp
  x11_probe.cpp
  xvfb_server.cpp)
list(TRANSFORM window_support_sources PREPEND window_support/)
add_library(vantel_window_test_support STATIC ${window_support_sources})
target_include_directories(vantel_window_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vantel_window_test_support PUBLIC PkgConfig::X11 vantel_test_support nlohmann_json::nlohmann_json)
vantel_warnings(vantel_window_test_support)
