# Included by native/tests/CMakeLists.txt when the shell is built.
#
# Window tests run a harness program around the real shell with a fixture page
# of their own (never the installer page), each under a private Xvfb, and look
# at the window the way a window manager does.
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

include(shell/window_harness.cmake)

foreach(test_name ${shell_window_tests} ${app_window_tests})
  target_link_libraries(${test_name} PRIVATE vantel_window_test_support)
  add_dependencies(${test_name} window_harness)
  target_compile_definitions(${test_name} PRIVATE VANTEL_WINDOW_HARNESS="$<TARGET_FILE:window_harness>")
endforeach()
foreach(test_name ${app_window_tests})
  add_dependencies(${test_name} vantel_installer)
  target_compile_definitions(${test_name} PRIVATE VANTEL_INSTALLER="$<TARGET_FILE:vantel_installer>")
endforeach()
