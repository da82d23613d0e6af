#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

#include "install/exit_holds.hpp"
#include "install/macos/apple_script.hpp"
#include "install/macos/launch.hpp"
#include "install/macos/package_install.hpp"
#include "install/macos/running_app_wait.hpp"
#include "install/macos/signature_check.hpp"
#include "install/macos/tool_run.hpp"
#include "platform/log.hpp"
#include "platform/os_error.hpp"
#include "platform/sha256.hpp"
#include "platform/unique_fd.hpp"
#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

// The package opened before its signature is checked, and its SHA-256 read
// through that descriptor once the check has passed and the path still names
// the same file: the digest is of the bytes that were verified.
class VerifiedPackage {
 public:
  // A package that cannot be opened is left to the signature check to refuse.
  explicit VerifiedPackage(const std::filesystem::path& package)
      : m_fd(::open(package.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {
    m_open_error = m_fd.get() < 0 ? errno : (::fstat(m_fd.get(), &m_opened) != 0 ? errno : 0);
  }

  FlowResult<std::string> digest(const std::filesystem::path& package) const {
    if (m_open_error != 0) return flow_fail("pkg 安装失败: " + platform::os_error_text(m_open_error));
    struct stat now {};
    if (!S_ISREG(m_opened.st_mode) || ::lstat(package.c_str(), &now) != 0 || now.st_dev != m_opened.st_dev ||
        now.st_ino != m_opened.st_ino) {
      return flow_fail("安装包文件在安装前已被替换或更改: " + platform::debug_quoted(package.native()));
    }
    auto digest = platform::sha256_hex_of_file(m_fd.get());
    if (!digest) return flow_fail("pkg 安装失败: " + digest.error());
    return std::move(*digest);
  }

 private:
  platform::UniqueFd m_fd;
  struct stat m_opened {};
  int m_open_error = 0;
};

}  // namespace

FlowResult<void> auto_install_from_pkg(const std::filesystem::path& package, const InstallOptions& options) {
  platform::log_line("开始 pkg 安装: " + platform::debug_quoted(package.native()));
  if (options.phase) options.phase(InstallPhase::Verifying);
  const std::string& path = package.native();
  if (!platform::is_valid_utf8(path)) return flow_fail("无效 pkg 路径");
  const VerifiedPackage opened(package);
  if (auto verified = verify_package_signature(package, options.team_id, options.tool_limits.check); !verified) {
    return std::unexpected(std::move(verified.error()));
  }
  auto digest = opened.digest(package);
  if (!digest) return std::unexpected(std::move(digest.error()));

  // Held before the closing check, so a close from here on waits for the installer,
  // and up to the launch decision, so the run is never cut short in between.
  ExitHold hold(options.system_changes);
  if (installer_closing(options)) return flow_fail("窗口已关闭，安装已取消", FailureKind::Cancelled);
  if (auto quit = wait_until_app_quits("/Applications/Vantel.app", options); !quit) {
    return std::unexpected(std::move(quit.error()));
  }
  // The system shows the administrator prompt; a cancelled prompt is a non-zero exit.
  if (options.phase) options.phase(InstallPhase::WaitingForPassword);
  auto installed = run_tool("osascript", {"-e", privileged_install_script(path, *digest)}, options.tool_limits.install);
  if (!installed) return prefixed("pkg 安装失败: ", std::move(installed.error()));
  if (!installed->status.success()) {
    if (installed->standard_error.find(kCopyMismatchMarker) != std::string::npos)
      return flow_fail("pkg 安装失败: 复制的安装包与已验证的安装包不一致", FailureKind::Signature);
    return flow_fail("pkg 安装失败", apple_script_prompt_cancelled(installed->standard_error)
                                         ? FailureKind::PromptCancelled
                                         : FailureKind::Other);
  }

  return launch_application("/Applications/Vantel.app", options);
}

}  // namespace vantel::install
