#include <string>

#include "install/apple_script.hpp"
#include "install/package_install.hpp"
#include "install/signature_check.hpp"
#include "platform/utf8_text.hpp"
#include "platform/text_decode.hpp"
#include "platform/log.hpp"
#include "platform/process.hpp"

namespace vantel {

Result<void> auto_install_from_pkg(const std::filesystem::path& package) {
  platform::log_line("开始 pkg 安装: " + platform::debug_quoted(package.native()));
  const std::string& path = package.native();
  if (!platform::is_valid_utf8(path)) return fail("无效 pkg 路径");
  if (auto verified = verify_package_signature(package); !verified) return verified;

  // The system shows the administrator prompt; a cancelled prompt is a non-zero exit.
  auto installed = platform::run_to_completion("osascript", {"-e", privileged_install_script(path)});
  if (!installed) return fail("pkg 安装失败: " + installed.error());
  if (!installed->success()) return fail("pkg 安装失败");

  if (auto opened = platform::start_detached("open", {"/Applications/Vantel.app"}); !opened) {
    return fail("启动应用失败: " + opened.error());
  }
  platform::log_line("应用已启动");
  return {};
}

}  // namespace vantel
