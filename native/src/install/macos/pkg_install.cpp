#include <string>

#include "install/exit_holds.hpp"
#include "install/macos/apple_script.hpp"
#include "install/macos/launch.hpp"
#include "install/macos/package_install.hpp"
#include "install/macos/running_app_wait.hpp"
#include "install/macos/signature_check.hpp"
#include "install/macos/tool_run.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

// osascript's report of a prompt the user closed: "… User canceled. (-128)".
bool prompt_was_cancelled(std::string_view standard_error) {
  return standard_error.find("(-128)") != std::string_view::npos;
}

}  // namespace

FlowResult<void> auto_install_from_pkg(const std::filesystem::path& package, const InstallOptions& options) {
  platform::log_line("开始 pkg 安装: " + platform::debug_quoted(package.native()));
  if (options.phase) options.phase(InstallPhase::Verifying);
  const std::string& path = package.native();
  if (!platform::is_valid_utf8(path)) return flow_fail("无效 pkg 路径");
  if (auto verified = verify_package_signature(package, options.team_id, options.tool_limits.check); !verified) {
    return std::unexpected(std::move(verified.error()));
  }

  // Held before the closing check, so a close from here on waits for the installer,
  // and up to the launch decision, so the run is never cut short in between.
  ExitHold hold(options.system_changes);
  if (installer_closing(options)) return flow_fail("窗口已关闭，安装已取消", FailureKind::Cancelled);
  if (auto quit = wait_until_app_quits("/Applications/Vantel.app", options); !quit) {
    return std::unexpected(std::move(quit.error()));
  }
  // The system shows the administrator prompt; a cancelled prompt is a non-zero exit.
  if (options.phase) options.phase(InstallPhase::WaitingForPassword);
  auto installed = run_tool("osascript", {"-e", privileged_install_script(path)}, options.tool_limits.install);
  if (!installed) return prefixed("pkg 安装失败: ", std::move(installed.error()));
  if (!installed->status.success()) {
    return flow_fail("pkg 安装失败", prompt_was_cancelled(installed->standard_error) ? FailureKind::PromptCancelled
                                                                                     : FailureKind::Other);
  }

  return launch_application("/Applications/Vantel.app", options);
}

}  // namespace vantel::install
