# Included by native/tests/CMakeLists.txt on macOS in place of the whole suite:
# the system network rules, the shell's unit tests, and a smoke test of a real
# AppKit window with the fixture page.
add_executable(system_network_test platform/system_network_test.cpp)
target_link_libraries(system_network_test PRIVATE vantel_platform GTest::gtest_main)
vantel_warnings(system_network_test)
gtest_discover_tests(system_network_test PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

# The portable shell's policy over a scripted backend, as on Linux.
file(GLOB shell_unit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shell/unit/*_test.cpp)
foreach(test_source ${shell_unit_tests})
  get_filename_component(test_name ${test_source} NAME_WE)
  add_executable(${test_name} ${test_source})
  target_link_libraries(${test_name} PRIVATE vantel_shell PkgConfig::BROTLI GTest::gtest_main GTest::gmock)
  vantel_warnings(${test_name})
  gtest_discover_tests(${test_name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
endforeach()

if(NOT VANTEL_BUILD_SHELL)
  return()
endif()
include(shell/window_harness.cmake)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME macos_window_smoke
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/macos/window_smoke.py $<TARGET_FILE:window_harness>)
set_tests_properties(macos_window_smoke PROPERTIES LABELS window TIMEOUT 180)
