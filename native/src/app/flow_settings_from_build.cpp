/*
 * Copies the compiled-in settings into one FlowSettings and adds what is learnt at run time: the
 * resource locations, the state directory and the preferred languages. Only the resource lookup
 * makes it return an error.
 */
#include "app/flow_settings_from_build.hpp"

#include "app/build_settings.hpp"
#include "platform/preferred_languages.hpp"
#include "tracking/state_dir.hpp"

namespace vantel::app {

Result<std::shared_ptr<const install::FlowSettings>> flow_settings_from_build() {
  auto resources = channel::resource_locations(build_settings::kDevResourceDir);
  if (!resources) return std::unexpected(resources.error());
  auto made = std::make_shared<install::FlowSettings>();
  made->resources = std::move(*resources);
  made->api_base = build_settings::kApiBase;
  made->team_id = build_settings::kTeamId;
  // A development build's end-to-end run on a Mac: a scratch folder and an
  // ad-hoc signed fixture. The release configuration refuses both settings.
  if (*build_settings::kDevApplicationsDir != '\0') made->applications_dir = build_settings::kDevApplicationsDir;
  // Must come after the team_id assignment above, which would otherwise put the id back.
  if (build_settings::kDevAcceptAdHoc) made->team_id.clear();
  made->dev_ca_file = build_settings::kDevCaFile;
  made->tracking.collect_endpoint = build_settings::kCollectEndpoint;
  made->tracking.measurement_id = build_settings::kMeasurementId;
  made->tracking.api_secret = build_settings::kApiSecret;
  made->tracking.state_dir = tracking::installer_state_dir();
  made->preferred_languages = platform::preferred_languages();
  // Const from here on, since the set-up hook, the command handler and detached tasks share this
  // one object.
  return std::shared_ptr<const install::FlowSettings>(std::move(made));
}

}  // namespace vantel::app
