#pragma once
#include <memory>

#include "install/flow_settings.hpp"

namespace vantel::app {

// The install flow's settings from the compiled-in build settings; made once,
// shared by the flow, the reports and the page commands.
std::shared_ptr<const FlowSettings> installer_flow_settings();

}  // namespace vantel::app
