#pragma once
#include <memory>

#include "install/install_state.hpp"
#include "shell/window.hpp"

namespace vantel::test {

// A listener that tells `window` what the installer tells its page:
// download_progress (the percentage, a failed send handed back) before the
// install_status of the same change.
install::InstallState::StatusListener page_events_to(shell::WindowPtr window);

}  // namespace vantel::test
