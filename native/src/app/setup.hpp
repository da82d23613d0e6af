#pragma once
#include "install/install_state.hpp"
#include "platform/result.hpp"
#include "shell/application.hpp"

namespace vantel::app {

// The setup hook: finds window "main", starts the install flow and registers
// the window-event hook on it. Fails only when "main" does not exist.
Result<void> set_up_main_window(shell::App& app, SharedInstallState state);

}  // namespace vantel::app
