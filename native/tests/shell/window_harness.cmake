# The window harness: the real backend around a fixture page of its own (never
# the installer page). Included by the window tests on Linux and on macOS.
vantel_asset_table(fixture_page_table ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/shell-page vantel::test::fixture_page_assets)
add_library(vantel_shell_fixture_page STATIC ${fixture_page_table})
target_include_directories(vantel_shell_fixture_page PUBLIC ${VANTEL_SRC} ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(window_harness shell/window_harness.cpp)
target_link_libraries(window_harness PRIVATE vantel_shell_backend vantel_shell_fixture_page)
vantel_warnings(window_harness)
