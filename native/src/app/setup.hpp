#pragma once
#include <memory>

#include "install/flow_settings.hpp"
#include "install/install_state.hpp"
#include "platform/result.hpp"
#include "shell/application.hpp"

namespace vantel::app {

// The setup hook: finds window "main", starts the install flow, registers the
// window-event hook on it and turns SIGTERM, SIGINT and SIGHUP into close
// requests of that window. Fails only when "main" does not exist.
Result<void> set_up_main_window(shell::App& app, install::SharedInstallState state,
                                std::shared_ptr<const install::FlowSettings> settings);

}  // namespace vantel::app
