#include "app/setup.hpp"

#include <chrono>

#include "app/protocol.hpp"
#include "install/exit_holds.hpp"
#include "install/install_flow.hpp"
#include "install/install_status.hpp"
#include "install/lifecycle_reports.hpp"
#include "platform/log.hpp"
#include "platform/process.hpp"
#include "platform/termination_signals.hpp"

namespace vantel::app {

namespace {

// How long the exit waits for report tasks once the window is gone; an
// unfinished report has queued its payload by then, and a later run sends it.
constexpr std::chrono::milliseconds kReportGraceAtExit{2000};
// A copy into /Applications or a privileged install under way is finished
// first; the bound only keeps a stuck tool from holding the process for ever.
constexpr std::chrono::minutes kSystemChangeLimitAtExit{10};

// The hook holds its own reference to the state; it never prevents the close.
Result<void> register_window_event_hook(shell::App& app, const shell::WindowPtr& window,
                                        install::SharedInstallState state,
                                        std::shared_ptr<const install::FlowSettings> settings) {
  return app.on_window_event(window,
                             [state = std::move(state), settings = std::move(settings)](shell::WindowEvent event) {
                               install::on_installer_window_event(event, *state, *settings);
                             });
}

}  // namespace

install::InstallState::StatusListener page_status_listener(shell::WindowPtr window) {
  install::InstallState::StatusListener listener;
  listener.progress = [window](double percent) { return window->emit(protocol::kDownloadProgress, percent); };
  // A window that is gone is no loss here: the page went with it.
  listener.status = [window](const install::InstallStatus& status) {
    (void)window->emit(protocol::kInstallStatus, nlohmann::json(to_json(status)));
  };
  return listener;
}

Result<void> set_up_main_window(shell::App& app, install::SharedInstallState state,
                                std::shared_ptr<const install::FlowSettings> settings) {
  auto window = app.get_window("main");
  if (!window) return fail("the window \"main\" does not exist");
  state->set_listener(page_status_listener(window));
  install::spawn_download_on_start(window, state, settings);
  auto reports = state->exit_holds();
  auto changes = state->system_changes();
  if (auto registered = register_window_event_hook(app, window, std::move(state), std::move(settings)); !registered)
    return registered;
  // A quit request (a log-out) waits for a copy or an install with the loop running.
  app.set_exit_pending([changes] { return !changes.wait(std::chrono::milliseconds(0)); });
  app.set_before_exit([reports = std::move(reports), changes = std::move(changes)] {
    changes.wait(kSystemChangeLimitAtExit);
    reports.wait(kReportGraceAtExit);
    // What is still running is no step that changes the system (a signature
    // check, say): it would outlive the installer for its whole time limit.
    platform::end_running_children();
  });
  // A log-out or a kill asks for the same close as the window's close button,
  // so the cancel report and the exit's grace apply alike.
  if (auto watched = platform::watch_termination_signals([window](int) { (void)window->close(); }); !watched) {
    platform::log_line("termination signals are not watched: " + watched.error());
  }
  return {};
}

}  // namespace vantel::app
