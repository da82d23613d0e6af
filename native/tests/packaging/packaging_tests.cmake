# Included by native/tests/CMakeLists.txt when the shell is built: the macOS
# packaging's dry run, which stages the bundle tree from this build, and what a
# release configuration compiles in.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME package_dry_run
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/packaging/package_dry_run_test.py
                 --build-dir ${PROJECT_BINARY_DIR} --executable $<TARGET_FILE:vantel_installer>)
set_tests_properties(package_dry_run PROPERTIES LABELS unit TIMEOUT 300)

# A release configuration in a scratch build folder (slow: three configure runs).
add_test(NAME release_configure
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/packaging/release_configure_test.py)
set_tests_properties(release_configure PROPERTIES LABELS unit TIMEOUT 900)

# The macOS end-to-end job's scripts, run here with the Mac's tools faked.
add_test(NAME macos_e2e_scripts
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/packaging/macos_e2e_scripts_test.py
                 --build-dir ${PROJECT_BINARY_DIR} --standin $<TARGET_FILE:vendor_standin>)
set_tests_properties(macos_e2e_scripts PROPERTIES LABELS unit TIMEOUT 300)
