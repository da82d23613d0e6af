# The backend contract's one table of cases, linked by each backend's program.
add_library(vantel_backend_contract STATIC shell/contract/backend_contract.cpp)
target_link_libraries(vantel_backend_contract PUBLIC vantel_shell vantel_shell_fixture_page vantel_window_test_support
                      GTest::gtest)
target_compile_definitions(vantel_backend_contract PRIVATE VANTEL_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
vantel_warnings(vantel_backend_contract)
