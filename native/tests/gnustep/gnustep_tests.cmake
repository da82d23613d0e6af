# The gnustep preset's tests: the Cocoa backend, built from the Mac's sources
# against GNUstep with the doubles of this folder, under a private Xvfb.
# Every Objective-C object freed here becomes a zombie that stops the process
# when messaged, so an over-release fails a test instead of passing by luck.
include(window_support/window_support.cmake)
include(shell/window_harness.cmake)
include(shell/contract/contract.cmake)

# One GNUstep program at a time: they share the user's notification daemon
# (gdnc), which GNUstep starts on first use, and a program that meets another
# one's half-started daemon waits for it for seconds.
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
  # gtest_discover_tests flattens a list-valued property: the variables come
  # from the gnustep test preset here (ctest --preset gnustep).
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} RESOURCE_LOCK gnustep_session DISCOVERY_TIMEOUT 60)
endfunction()

vantel_gnustep_test(cocoa_contract_test cocoa shell/contract/cocoa_contract_test.mm)

# The real installer, built with this backend, end to end against the local
# stand-in and the fake macOS tools: the runs that need no real page (a success
# per package kind, and a failed version lookup whose failure view reaches the
# double's page, which logs what it is sent to VANTEL_WEBKIT_DOUBLE_LOG).
# The other runs click the real page or look at what it draws.
add_executable(installer_e2e_test e2e/installer_e2e_test.cpp)
target_link_libraries(installer_e2e_test PRIVATE vantel_platform vantel_window_test_support vantel_test_support
                      GTest::gtest_main GTest::gmock)
target_compile_definitions(installer_e2e_test PRIVATE
  VANTEL_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  VANTEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  VANTEL_BINARY_DIR="${PROJECT_BINARY_DIR}"
  VANTEL_PAGE_IS_THE_WEBKIT_DOUBLE=1)
add_dependencies(installer_e2e_test vendor_standin vantel_close_window vantel_installer)
add_test(NAME cocoa_e2e_successful_runs
         COMMAND installer_e2e_test --gtest_filter=PackageKinds/SuccessfulRun.*)
add_test(NAME cocoa_e2e_failed_version_lookup
         COMMAND installer_e2e_test --gtest_filter=InstallerEndToEnd.FailingVersionEndpointReportsFailureAndLeavesWindowOpen)
set_tests_properties(cocoa_e2e_successful_runs cocoa_e2e_failed_version_lookup PROPERTIES
  LABELS e2e ENVIRONMENT "${gnustep_test_environment}" RESOURCE_LOCK gnustep_session TIMEOUT 300)
