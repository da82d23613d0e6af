/*
 * Runs the system's open tool on an installed bundle, either to start it or to select it in
 * Finder, and turns the outcome into a FlowResult. Both functions use the same launch limit and
 * tell two failures apart: run_tool giving no result, and open ending without success.
 */
#include "install/macos/launch.hpp"

#include <string>

#include "install/macos/tool_failure.hpp"
#include "install/macos/tool_run.hpp"
#include "platform/log.hpp"

namespace vantel::install {

FlowResult<void> launch_application(const std::filesystem::path& app, const InstallOptions& options) {
  // Asked before the phase callback, so a cancelled launch does not announce Opening.
  if (installer_closing(options)) {
    platform::log_line("窗口已关闭，不启动应用");
    return flow_fail("窗口已关闭，未启动应用", FailureKind::Cancelled);
  }
  if (options.phase) options.phase(InstallPhase::Opening);
  // The application is in place by now; only opening it is left to try again.
  const auto not_opened = [&app](std::string text) {
    auto failure = flow_fail("启动应用失败: " + std::move(text), FailureKind::LaunchFailed);
    failure.error().installed_app = app;
    return failure;
  };
  auto opened = run_tool("open", {app.native()}, options.tool_limits.launch);
  if (!opened) return not_opened(std::move(opened.error().text));
  // The tool did run here, so the text is built from its exit status and standard error instead of
  // run_tool's own error.
  if (!opened->status.success()) return not_opened(tool_failure_text(opened->status, opened->standard_error));
  platform::log_line("应用已启动");
  return {};
}

FlowResult<void> reveal_application(const std::filesystem::path& app, const InstallOptions& options) {
  auto shown = run_tool("open", {"-R", app.native()}, options.tool_limits.launch);
  if (!shown) return flow_fail("显示应用失败: " + std::move(shown.error().text), FailureKind::LaunchFailed);
  if (!shown->status.success())
    return flow_fail("显示应用失败: " + tool_failure_text(shown->status, shown->standard_error),
                     FailureKind::LaunchFailed);
  platform::log_line("已在访达中显示应用");
  return {};
}

}  // namespace vantel::install
