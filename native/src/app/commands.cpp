#include "app/commands.hpp"

#include "app/protocol.hpp"
#include "channel/channel_info.hpp"
#include "install/install_flow.hpp"
#include "install/install_status.hpp"
#include "platform/tasks.hpp"

namespace vantel::app {

namespace {

// Synchronous, on the main thread: the ChannelInfo, or the error text as a
// JSON string.
bool answer_get_channel_info(shell::Invocation& invocation, const install::FlowSettings& settings) {
  auto info = channel::get_channel_info(settings.resources);
  if (info) {
    invocation.resolve(nlohmann::json(channel::to_json(*info, settings.preferred_languages)));
  } else {
    invocation.reject(info.error());
  }
  return true;
}

using FlowCommand = Result<void> (*)(const shell::WindowPtr&, const install::SharedInstallState&,
                                     const install::FlowSettings&);

// download_app and open_installed_app: the invocation moves into a detached
// task that runs the command and answers when it ends: null on success, the
// error text on failure.
bool start_flow_command(shell::Invocation& invocation, std::shared_ptr<const install::FlowSettings> settings,
                        FlowCommand command) {
  // Shared only to fit a copyable task; the task is the invocation's one owner.
  auto owned = std::make_shared<shell::Invocation>(std::move(invocation));
  platform::spawn_detached([owned, settings = std::move(settings), command] {
    auto state = owned->state<install::InstallState>();
    if (!state) {
      owned->reject("install state is not managed");
      return;
    }
    auto outcome = command(owned->window(), state, *settings);
    if (outcome) {
      owned->resolve(nullptr);
    } else {
      owned->reject(outcome.error());
    }
  });
  return true;
}

// Synchronous, on the main thread: the install status as it is now.
bool answer_get_install_status(shell::Invocation& invocation) {
  auto state = invocation.state<install::InstallState>();
  if (!state) {
    invocation.reject("install state is not managed");
    return true;
  }
  invocation.resolve(nlohmann::json(to_json(state->status())));
  return true;
}

// The page's Quit: a close request on the page's own window, the path of the
// close button, so the window-event hook reports as it does for the user's close.
bool answer_quit_installer(shell::Invocation& invocation) {
  if (auto closed = invocation.window()->close(); !closed) {
    invocation.reject(closed.error());
  } else {
    invocation.resolve(nullptr);
  }
  return true;
}

// The page's "Quit Vantel" while the application to be replaced runs: noted
// for the waiting install, which asks it to quit.
bool answer_quit_running_app(shell::Invocation& invocation) {
  auto state = invocation.state<install::InstallState>();
  if (!state) {
    invocation.reject("install state is not managed");
    return true;
  }
  state->request_app_quit();
  invocation.resolve(nullptr);
  return true;
}

}  // namespace

bool dispatch_command(shell::Invocation invocation, const std::shared_ptr<const install::FlowSettings>& settings) {
  const std::string& command = invocation.command();
  if (command == protocol::kGetChannelInfo) return answer_get_channel_info(invocation, *settings);
  if (command == protocol::kDownloadApp) return start_flow_command(invocation, settings, install::download_app);
  if (command == protocol::kGetInstallStatus) return answer_get_install_status(invocation);
  if (command == protocol::kQuitInstaller) return answer_quit_installer(invocation);
  if (command == protocol::kOpenInstalledApp)
    return start_flow_command(invocation, settings, install::open_installed_app);
  if (command == protocol::kQuitRunningApp) return answer_quit_running_app(invocation);
  if (command == protocol::kInstallWithPassword)
    return start_flow_command(invocation, settings, install::install_with_password);
  if (command == protocol::kShowInstalledApp)
    return start_flow_command(invocation, settings, install::show_installed_app);
  return false;
}

}  // namespace vantel::app
