#pragma once
#include <memory>

#include "install/flow_settings.hpp"
#include "install/install_state.hpp"
#include "platform/result.hpp"
#include "shell/application.hpp"
#include "shell/window.hpp"

namespace vantel::app {

// What the page hears of the install: each share of the package to show as
// download_progress (the percentage; a failed send is handed back to the
// download), then every change of the status as install_status.
install::InstallState::StatusListener page_status_listener(shell::WindowPtr window);

// The setup hook: finds window "main", starts the install flow, registers the
// window-event hook on it and turns SIGTERM, SIGINT and SIGHUP into close
// requests of that window. Fails only when "main" does not exist.
Result<void> set_up_main_window(shell::App& app, install::SharedInstallState state,
                                std::shared_ptr<const install::FlowSettings> settings);

}  // namespace vantel::app
