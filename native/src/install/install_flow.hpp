#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "install/flow_settings.hpp"
#include "install/install_state.hpp"
#include "platform/result.hpp"
#include "shell/window.hpp"

namespace vantel::install {

// The answer to a second flow while one runs.
inline constexpr std::string_view kFlowAlreadyRunning = "安装已在进行中，请等待当前安装结束";

// The auto-start entry: starts the whole flow as a detached task and returns at
// once. Nobody waits for it or looks at its outcome.
void spawn_download_on_start(shell::WindowPtr window, SharedInstallState state,
                             std::shared_ptr<const FlowSettings> settings);

// The page command's entry; blocks the calling task until the flow ends.
// Success means null to the page, an error its text. While another flow
// runs it fails at once with kFlowAlreadyRunning, printing and reporting nothing.
Result<void> download_app(const shell::WindowPtr& window, const SharedInstallState& state,
                          const FlowSettings& settings);

// The page's "Install with administrator password" after a folder this
// account cannot write: download_app, with a disk image's copy run as the
// administrator behind the system's password prompt.
Result<void> install_with_password(const shell::WindowPtr& window, const SharedInstallState& state,
                                   const FlowSettings& settings);

// The page's "Open Vantel" after an installation whose launch failed: runs
// `open` on the installed application again, nothing else, and closes the
// window when it succeeds. A failure shows the same failure again.
Result<void> open_installed_app(const shell::WindowPtr& window, const SharedInstallState& state,
                                const FlowSettings& settings);

// The page's "Show in Finder" once "Open Vantel" failed again: selects the
// installed application in a Finder window (`open -R`); the installer stays,
// its failure view unchanged.
Result<void> show_installed_app(const shell::WindowPtr& window, const SharedInstallState& state,
                                const FlowSettings& settings);

}  // namespace vantel::install
