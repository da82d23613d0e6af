#pragma once
#include <filesystem>

#include "install/macos/package_install.hpp"

namespace vantel::install {

// Before the application at `bundle` is replaced: while it runs
// (platform::processes_running_bundle), the phase is AppRunning and this
// waits, asking it to quit each time options.take_quit_request says the user
// asked to; once it has quit the phase is Installing again and the install
// goes on. Cancelled once the installer is closing. Returns at once when it
// does not run.
FlowResult<void> wait_until_app_quits(const std::filesystem::path& bundle, const InstallOptions& options);

}  // namespace vantel::install
