/*
 * Blocks the installing thread until no process is found running the bundle, by polling the
 * process list. Each pass checks for closing first, then for a quit request, then sleeps and reads
 * the list again. There is no time limit here: the wait lasts until the application has quit or
 * the installer closes.
 */
#include "install/macos/running_app_wait.hpp"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.hpp"
#include "platform/running_apps.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

// How often the list of processes is read while the user decides: a person's pace.
constexpr auto kPollInterval = std::chrono::milliseconds(200);

}  // namespace

FlowResult<void> wait_until_app_quits(const std::filesystem::path& bundle, const InstallOptions& options) {
  std::vector<int> running = platform::processes_running_bundle(bundle);
  if (running.empty()) return {};
  platform::log_line("应用正在运行, 等待其退出: " + platform::debug_quoted(bundle.native()));
  if (options.phase) options.phase(InstallPhase::AppRunning);
  while (!running.empty()) {
    if (installer_closing(options)) return flow_fail("窗口已关闭，安装已取消", FailureKind::Cancelled);
    if (options.take_quit_request && options.take_quit_request()) {
      for (const int pid : running) {
        // A request that fails is only logged; the loop goes on, since the application may still
        // quit in another way.
        if (auto asked = platform::ask_to_quit(pid); !asked) {
          platform::log_line("无法请求应用退出 (pid " + std::to_string(pid) + "): " + asked.error());
        } else {
          platform::log_line("已请求应用退出 (pid " + std::to_string(pid) + ")");
        }
      }
    }
    std::this_thread::sleep_for(kPollInterval);
    // Read afresh, so a process started during the wait is waited for too.
    running = platform::processes_running_bundle(bundle);
  }
  platform::log_line("应用已退出");
  if (options.phase) options.phase(InstallPhase::Installing);
  return {};
}

}  // namespace vantel::install
