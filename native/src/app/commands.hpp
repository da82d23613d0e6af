#pragma once
#include <memory>

#include "install/flow_settings.hpp"
#include "shell/invocation.hpp"

namespace vantel::app {

// The page's command table: get_channel_info, download_app,
// get_install_status, quit_installer, open_installed_app, quit_running_app,
// install_with_password and show_installed_app, matched by exact name. Returns
// false for any other name (the shell answers "not found").
bool dispatch_command(shell::Invocation invocation, const std::shared_ptr<const install::FlowSettings>& settings);

}  // namespace vantel::app
