#include <string>
#include <system_error>

#include "install/mount_point.hpp"
#include "install/package_install.hpp"
#include "install/signature_check.hpp"
#include "install/utf8_text.hpp"
#include "platform/log.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"

namespace vantel {
namespace {

namespace fs = std::filesystem;

// The first entry, in the order the system lists them, whose extension is "app".
Result<fs::path> find_app(const fs::path& mount_point) {
  std::error_code error;
  fs::directory_iterator entries(mount_point, error);
  if (error) return fail("读取挂载卷失败: " + platform::os_error_text(error.value()));
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (file_extension(entries->path()) == "app") return entries->path();
  }
  if (error) return fail(platform::os_error_text(error.value()));
  return fail("未找到 .app 文件");
}

}  // namespace

Result<void> auto_install_from_dmg(const fs::path& image) {
  platform::log_line("开始自动安装: " + debug_quoted(image.native()));

  // The exit statuses of attach and info are not examined: a failed attach
  // shows up as a missing mount line.
  if (auto attached = platform::run_to_completion("hdiutil", {"attach", image.native(), "-nobrowse"}); !attached) {
    return fail("挂载失败: " + attached.error());
  }
  auto info = platform::run_captured("hdiutil", {"info"});
  if (!info) return fail("获取挂载信息失败: " + info.error());
  const auto mount_point = find_mount_point(info->standard_output);
  if (!mount_point) return fail("未找到以 'Vantel' 开头的挂载卷路径");
  platform::log_line("挂载路径: " + *mount_point);

  auto app = find_app(*mount_point);
  if (!app) return fail(std::move(app.error()));
  platform::log_line("找到 app: " + debug_quoted(app->native()));
  if (auto verified = verify_app_signature(*app); !verified) return verified;

  // The full target path, so the bundle keeps its own name in /Applications.
  const fs::path destination = fs::path("/Applications") / app->filename();
  auto copied = platform::run_to_completion("cp", {"-R", app->native(), destination.native()});
  if (!copied) return fail("复制到 Applications 失败: " + copied.error());
  if (!copied->success()) return fail("复制到 Applications 失败: " + platform::describe_exit_status(*copied));
  platform::log_line("已复制到 /Applications");

  if (auto detached = platform::run_to_completion("hdiutil", {"detach", *mount_point}); !detached) {
    return fail("卸载 dmg 失败: " + detached.error());
  }
  platform::log_line("已卸载镜像");

  if (auto opened = platform::start_detached("open", {destination.native()}); !opened) {
    return fail("启动应用失败: " + opened.error());
  }
  platform::log_line("应用已启动");
  return {};
}

}  // namespace vantel
