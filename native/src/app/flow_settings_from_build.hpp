#pragma once
#include <memory>

#include "install/flow_settings.hpp"
#include "platform/result.hpp"

namespace vantel::app {

// The install flow's settings from the compiled-in build settings, made once
// by run() and handed to the flow, the reports and the page commands. Fails
// when the resource locations cannot be learnt.
Result<std::shared_ptr<const install::FlowSettings>> flow_settings_from_build();

}  // namespace vantel::app
