#include "app/commands.hpp"

#include "app/flow_settings_from_build.hpp"
#include "channel/channel_info.hpp"
#include "install/install_flow.hpp"
#include "platform/tasks.hpp"

namespace vantel::app {

namespace {

// Synchronous, on the main thread: the ChannelInfo, or the error text as a
// JSON string.
bool answer_get_channel_info(shell::Invocation& invocation) {
  auto info = channel::get_channel_info(installer_flow_settings()->resources);
  if (info) {
    invocation.resolve(nlohmann::json(channel::to_json(*info)));
  } else {
    invocation.reject(info.error());
  }
  return true;
}

// The invocation moves into a detached task that runs the flow and answers
// when it ends: null on success, the error text on failure.
bool start_download_app(shell::Invocation& invocation) {
  // Shared only to fit a copyable task; the task is the invocation's one owner.
  auto owned = std::make_shared<shell::Invocation>(std::move(invocation));
  platform::spawn_detached([owned] {
    auto state = owned->state<InstallState>();
    if (!state) {
      owned->reject("install state is not managed");
      return;
    }
    auto outcome = download_app(owned->window(), state, *installer_flow_settings());
    if (outcome) {
      owned->resolve(nullptr);
    } else {
      owned->reject(outcome.error());
    }
  });
  return true;
}

}  // namespace

bool dispatch_command(shell::Invocation invocation) {
  if (invocation.command() == "get_channel_info") return answer_get_channel_info(invocation);
  if (invocation.command() == "download_app") return start_download_app(invocation);
  return false;
}

}  // namespace vantel::app
