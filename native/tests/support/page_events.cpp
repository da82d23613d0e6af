#include "support/page_events.hpp"

namespace vantel::test {

install::InstallState::StatusListener page_events_to(shell::WindowPtr window) {
  install::InstallState::StatusListener listener;
  listener.progress = [window](double percent) { return window->emit("download_progress", percent); };
  listener.status = [window](const install::InstallStatus& status) {
    (void)window->emit("install_status", nlohmann::json(to_json(status)));
  };
  return listener;
}

}  // namespace vantel::test
