#include "app/flow_settings_from_build.hpp"

#include "app/build_settings.hpp"
#include "app/fatal.hpp"

namespace vantel::app {

std::shared_ptr<const FlowSettings> installer_flow_settings() {
  static const auto settings = [] {
    auto made = std::make_shared<FlowSettings>();
    auto resources = resource_locations(build_settings::kDevResourceDir);
    if (!resources) exit_fatal(resources.error());
    made->resources = std::move(*resources);
    made->api_base = build_settings::kApiBase;
    made->team_id = build_settings::kTeamId;
    made->tracking.collect_endpoint = build_settings::kCollectEndpoint;
    made->tracking.measurement_id = build_settings::kMeasurementId;
    made->tracking.api_secret = build_settings::kApiSecret;
    return std::shared_ptr<const FlowSettings>(std::move(made));
  }();
  return settings;
}

}  // namespace vantel::app
