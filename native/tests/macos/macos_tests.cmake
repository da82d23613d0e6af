# Included by native/tests/CMakeLists.txt on macOS in place of the whole suite:
# the system network rules, the shell's unit tests, and a smoke test of a real
# AppKit window with the fixture page.
vantel_tests(platform unit LINK vantel_platform TESTS system_network_test)

# The portable shell's policy over a scripted backend, as on Linux.
vantel_tests(shell/unit unit LINK vantel_shell PkgConfig::BROTLI TESTS ${shell_unit_tests})

if(NOT VANTEL_BUILD_SHELL)
  return()
endif()
include(shell/window_harness.cmake)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME macos_window_smoke
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/macos/window_smoke.py $<TARGET_FILE:window_harness>)
set_tests_properties(macos_window_smoke PROPERTIES LABELS window TIMEOUT 180)
