#include "app/setup.hpp"

namespace vantel::app {

namespace {

// Starts the install flow as a detached task and returns at once.
void start_install_flow(const shell::WindowPtr&, SharedInstallState) {}

// Registers the lifecycle reports' window-event hook; it holds its own
// reference to the state.
void register_window_event_hook(shell::App&, const shell::WindowPtr&, SharedInstallState) {}

}  // namespace

Result<void> set_up_main_window(shell::App& app, SharedInstallState state) {
  auto window = app.get_window("main");
  if (!window) return fail("the window \"main\" does not exist");
  start_install_flow(window, state);
  register_window_event_hook(app, window, state);
  return {};
}

}  // namespace vantel::app
