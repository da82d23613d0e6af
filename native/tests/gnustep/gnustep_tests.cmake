# The gnustep preset's tests: the Cocoa backend, built from the Mac's sources
# against GNUstep with the doubles of this folder, under a private Xvfb.
# Every Objective-C object freed here becomes a zombie that stops the process
# when messaged, so an over-release fails a test instead of passing by luck.
include(window_support/window_support.cmake)
include(shell/window_harness.cmake)
include(shell/contract/contract.cmake)

set(gnustep_test_environment
  "NSZombieEnabled=YES"
  "CRASH_ON_ZOMBIE=YES"
  # GNUstep keeps its defaults under the home directory: a private one.
  "HOME=${CMAKE_BINARY_DIR}/gnustep-home"
  "GNUSTEP_USER_ROOT=${CMAKE_BINARY_DIR}/gnustep-home/GNUstep")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/gnustep-home)

function(vantel_gnustep_test name label)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vantel_backend_contract vantel_shell_cocoa vantel_test_support
                        GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VANTEL_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} ENVIRONMENT "${gnustep_test_environment}"
                       DISCOVERY_TIMEOUT 60)
endfunction()

vantel_gnustep_test(cocoa_contract_test cocoa shell/contract/cocoa_contract_test.mm)
