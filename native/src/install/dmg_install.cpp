#include <string>
#include <system_error>

#include <unistd.h>

#include "install/mount_point.hpp"
#include "install/package_install.hpp"
#include "install/signature_check.hpp"
#include "platform/utf8_text.hpp"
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

std::error_code& ignored_error() {
  thread_local std::error_code error;
  return error;
}

// An installed copy at the destination would make `cp -R` copy the new bundle
// into it (Vantel.app/Vantel.app) and leave the old version in place. It is
// moved aside until the copy has succeeded. Empty path: nothing was there.
Result<fs::path> move_aside(const fs::path& destination) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(destination, error))) return fs::path();
  const fs::path aside = destination.parent_path() /
                         ("." + destination.filename().native() + ".previous-" + std::to_string(::getpid()));
  fs::remove_all(aside, error);
  fs::rename(destination, aside, error);
  if (error) return fail(platform::os_error_text(error.value()));
  return aside;
}

// Puts the earlier copy back after a failed copy, dropping what the copy left.
void restore(const fs::path& aside, const fs::path& destination) {
  if (aside.empty()) return;
  fs::remove_all(destination, ignored_error());
  fs::rename(aside, destination, ignored_error());
}

}  // namespace

Result<void> auto_install_from_dmg(const fs::path& image) {
  platform::log_line("开始自动安装: " + platform::debug_quoted(image.native()));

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
  platform::log_line("找到 app: " + platform::debug_quoted(app->native()));
  if (auto verified = verify_app_signature(*app); !verified) return verified;

  // The full target path, so the bundle keeps its own name in /Applications.
  const fs::path destination = fs::path("/Applications") / app->filename();
  auto previous = move_aside(destination);
  if (!previous) return fail("复制到 Applications 失败: " + previous.error());
  auto copied = platform::run_to_completion("cp", {"-R", app->native(), destination.native()});
  if (!copied || !copied->success()) {
    restore(*previous, destination);
    return fail("复制到 Applications 失败: " + (copied ? platform::describe_exit_status(*copied) : copied.error()));
  }
  if (!previous->empty()) fs::remove_all(*previous, ignored_error());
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
