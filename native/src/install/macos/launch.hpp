#pragma once
#include <filesystem>

#include "install/macos/package_install.hpp"

namespace vantel::install {

// Launches the installed application with `open <app>` and waits for open to
// end, at most options.tool_limits.launch. Logs "应用已启动" only when open exited
// with status 0. Launches nothing once the installer is closing (Cancelled);
// a failed `open` is LaunchFailed, with the application in installed_app.
FlowResult<void> launch_application(const std::filesystem::path& app, const InstallOptions& options);

// Shows the application selected in a Finder window: `open -R <app>`, within
// the same limit. Fails with "显示应用失败: " and the tool's failure.
FlowResult<void> reveal_application(const std::filesystem::path& app, const InstallOptions& options);

}  // namespace vantel::install
