# Included by native/tests/CMakeLists.txt when the shell is built.
#
# Window tests run a harness program around the real shell with a fixture page
# of their own (never the installer page), each under a private Xvfb, and look
# at the window the way a window manager does.
if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()

include(window_support/window_support.cmake)
include(shell/window_harness.cmake)

# The backend contract, run here by the scripted backend and the GTK backend.
include(shell/contract/contract.cmake)
vantel_tests(shell/contract unit LINK vantel_backend_contract TESTS scripted_contract_test)
vantel_tests(shell/contract window LINK vantel_backend_contract vantel_shell_backend TESTS gtk_contract_test)

foreach(test_name ${shell_window_tests} ${app_window_tests})
  target_link_libraries(${test_name} PRIVATE vantel_window_test_support)
  add_dependencies(${test_name} window_harness)
  target_compile_definitions(${test_name} PRIVATE VANTEL_WINDOW_HARNESS="$<TARGET_FILE:window_harness>")
endforeach()
foreach(test_name ${app_window_tests})
  add_dependencies(${test_name} vantel_installer)
  target_compile_definitions(${test_name} PRIVATE VANTEL_INSTALLER="$<TARGET_FILE:vantel_installer>")
endforeach()
