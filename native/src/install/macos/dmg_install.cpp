#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "install/exit_holds.hpp"
#include "install/macos/apple_script.hpp"
#include "install/macos/launch.hpp"
#include "install/macos/mount_point.hpp"
#include "install/macos/package_install.hpp"
#include "install/macos/running_app_wait.hpp"
#include "install/macos/signature_check.hpp"
#include "install/macos/staged_copy.hpp"
#include "install/macos/staged_copy_command.hpp"
#include "install/macos/tool_failure.hpp"
#include "install/macos/tool_run.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBundleName = "Vantel.app";

// The spellings hdiutil may list the image under: as given, absolute, and with
// links resolved (the system's temporary folder lies behind one on macOS).
std::vector<std::string> package_spellings(const fs::path& image) {
  std::vector<std::string> spellings = {image.native()};
  std::error_code error;
  const fs::path absolute = fs::absolute(image, error).lexically_normal();
  if (!error) spellings.push_back(absolute.native());
  const fs::path resolved = fs::weakly_canonical(image, error);
  if (!error) spellings.push_back(resolved.native());
  return spellings;
}

// The images attached now, from `hdiutil info -plist`; errors start with `prefix`.
FlowResult<std::vector<AttachedImage>> attached_images(const std::string& prefix, const ToolLimits& limits) {
  auto info = capture_tool("hdiutil", {"info", "-plist"}, limits.info);
  if (!info) return prefixed(prefix, std::move(info.error()));
  if (!info->status.success()) return flow_fail(prefix + tool_failure_text(info->status, info->standard_error));
  auto images = parse_hdiutil_info(info->standard_output);
  if (!images) return prefixed(prefix + "hdiutil info 的输出无法读取: ", std::move(images.error()));
  return images;
}

// A volume of this same package left by an earlier run (whose detach failed,
// or which ended before it) would stand beside the new one.
FlowResult<void> detach_earlier_attachments(const std::vector<std::string>& spellings, const ToolLimits& limits) {
  auto images = attached_images("挂载失败: ", limits);
  if (!images) return std::unexpected(std::move(images.error()));
  for (const auto& image : images_of_package(*images, spellings)) {
    const std::string target = detach_target(image);
    if (target.empty()) continue;
    auto detached = run_tool("hdiutil", {"detach", target}, limits.detach);
    if (!detached) return prefixed("挂载失败: ", std::move(detached.error()));
    if (!detached->status.success()) {
      return flow_fail("挂载失败: 之前挂载的同一镜像无法卸载 (" + platform::debug_quoted(target) +
                       "): " + tool_failure_text(detached->status, detached->standard_error));
    }
    platform::log_line("已卸载之前挂载的同一镜像: " + platform::debug_quoted(target));
  }
  return {};
}

// Exactly Vantel.app when the volume has it, else its only *.app; a real
// directory, not a symbolic link to somewhere else.
FlowResult<fs::path> find_app(const fs::path& mount_point) {
  std::error_code error;
  fs::directory_iterator entries(mount_point, error);
  if (error) return flow_fail("读取挂载卷失败: " + platform::os_error_text(error.value()));
  std::vector<fs::path> candidates;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (file_extension(entries->path()) == "app") candidates.push_back(entries->path());
  }
  if (error) return flow_fail(platform::os_error_text(error.value()));
  if (candidates.empty()) return flow_fail("未找到 .app 文件");

  std::sort(candidates.begin(), candidates.end());
  auto chosen = std::find_if(candidates.begin(), candidates.end(),
                             [](const fs::path& path) { return path.filename() == kBundleName; });
  if (chosen == candidates.end()) {
    if (candidates.size() > 1) {
      std::string names;
      for (const auto& candidate : candidates) {
        names += (names.empty() ? "" : ", ") + platform::debug_quoted(candidate.filename().native());
      }
      return flow_fail("找到多个 .app 文件，但没有 Vantel.app: " + names);
    }
    chosen = candidates.begin();
  }
  // codesign and open follow a link, cp -R copies it: all three must see the bundle itself.
  const fs::file_status status = fs::symlink_status(*chosen, error);
  if (error) return flow_fail(platform::os_error_text(error.value()));
  if (fs::is_symlink(status)) return flow_fail("app 是符号链接: " + platform::debug_quoted(chosen->native()));
  if (!fs::is_directory(status)) return flow_fail("app 不是目录: " + platform::debug_quoted(chosen->native()));
  return *chosen;
}

// The staged copy run by this program (or options.privileged_copy_program)
// as the administrator, behind the system's password prompt. A closed prompt
// is Permission again: the folder still cannot be written without it.
FlowResult<void> privileged_staged_copy(const fs::path& app, const fs::path& destination,
                                        const InstallOptions& options) {
  fs::path program = options.privileged_copy_program;
  if (program.empty()) {
    auto self = platform::executable_path();
    if (!self) return flow_fail("以管理员身份复制失败: " + self.error());
    program = *self;
  }
  const std::vector<std::string> args = staged_copy_arguments(app, destination, options.team_id);
  for (const std::string& word : args) {
    if (!platform::is_valid_utf8(word))
      return flow_fail("以管理员身份复制失败: 路径不是 UTF-8: " + platform::debug_quoted(word));
  }
  if (!platform::is_valid_utf8(program.native())) return flow_fail("以管理员身份复制失败: 无效的程序路径");
  if (options.phase) options.phase(InstallPhase::WaitingForPassword);
  auto copied =
      run_tool("osascript", {"-e", privileged_command_script(program.native(), args)}, options.tool_limits.install);
  if (!copied) return prefixed("以管理员身份复制失败: ", std::move(copied.error()));
  if (!copied->status.success()) {
    if (apple_script_prompt_cancelled(copied->standard_error)) {
      return flow_fail("以管理员身份复制失败: 密码窗口已关闭", FailureKind::Permission);
    }
    const auto status = apple_script_command_status(copied->standard_error);
    return flow_fail("以管理员身份复制失败: " + tool_failure_text(copied->status, copied->standard_error),
                     status ? staged_copy_exit_kind(*status) : FailureKind::Other);
  }
  platform::log_line("已以管理员身份复制到 /Applications");
  return {};
}

// From the attached volume into /Applications: choose and verify the bundle,
// wait while the installed copy runs, then put the new one in place. Returns
// the installed bundle's path.
FlowResult<fs::path> copy_from_volume(const fs::path& mount_point, const InstallOptions& options) {
  auto app = find_app(mount_point);
  if (!app) return std::unexpected(std::move(app.error()));
  platform::log_line("找到 app: " + platform::debug_quoted(app->native()));
  if (auto verified = verify_app_signature(*app, options.team_id, options.tool_limits.check); !verified) {
    return std::unexpected(std::move(verified.error()));
  }
  if (installer_closing(options)) return flow_fail("窗口已关闭，安装已取消", FailureKind::Cancelled);

  // The full target path, so the bundle keeps its own name in /Applications.
  const fs::path destination = options.applications_dir / app->filename();
  if (auto quit = wait_until_app_quits(destination, options); !quit) return std::unexpected(std::move(quit.error()));
  auto copied = options.with_administrator ? privileged_staged_copy(*app, destination, options)
                                           : staged_copy(*app, destination, options.team_id, options.tool_limits);
  if (!copied) return std::unexpected(std::move(copied.error()));
  return destination;
}

// Detaches the volume after the copy, or after a failure once it was attached.
// A volume that stays attached does not undo the installation, so only a detach
// that cannot be started fails it.
FlowResult<void> detach_after_copy(const std::string& mount_point, const ToolLimits& limits) {
  const int tries = std::max(limits.detach_tries, 1);
  for (int attempt = 1; attempt <= tries + 1; ++attempt) {
    const bool forced = attempt > tries;
    if (forced) platform::log_line("强制卸载 dmg: " + platform::debug_quoted(mount_point));
    std::vector<std::string> args = {"detach", mount_point};
    if (forced) args.push_back("-force");
    auto detached = run_tool("hdiutil", args, limits.detach);
    if (!detached) return prefixed("卸载 dmg 失败: ", std::move(detached.error()));
    if (detached->status.success()) {
      platform::log_line("已卸载镜像");
      return {};
    }
    const std::string reason = tool_failure_text(detached->status, detached->standard_error);
    if (forced) {
      platform::log_line("卸载 dmg 失败: " + reason);
    } else {
      platform::log_line("卸载 dmg 失败 (第 " + std::to_string(attempt) + " 次): " + reason);
      if (attempt < tries) platform::real_clock()->sleep_for(limits.detach_pause);
    }
  }
  return {};
}

}  // namespace

FlowResult<void> auto_install_from_dmg(const fs::path& image, const InstallOptions& options) {
  platform::log_line("开始自动安装: " + platform::debug_quoted(image.native()));
  if (options.phase) options.phase(InstallPhase::Installing);

  // Held before the closing check, so a close from here on waits for the clean-up,
  // and up to the launch decision, so the run is never cut short in between.
  ExitHold hold(options.system_changes);
  if (installer_closing(options)) return flow_fail("窗口已关闭，安装已取消", FailureKind::Cancelled);

  const std::vector<std::string> spellings = package_spellings(image);
  if (auto cleared = detach_earlier_attachments(spellings, options.tool_limits); !cleared) return cleared;

  auto attached = run_tool("hdiutil", {"attach", image.native(), "-nobrowse"}, options.tool_limits.attach);
  if (!attached) return prefixed("挂载失败: ", std::move(attached.error()));
  if (!attached->status.success()) {
    // hdiutil could run but not read the image: the downloaded file is broken.
    return flow_fail("挂载失败: " + tool_failure_text(attached->status, attached->standard_error),
                     FailureKind::Damaged);
  }
  auto images = attached_images("获取挂载信息失败: ", options.tool_limits);
  if (!images) return std::unexpected(std::move(images.error()));
  auto mount_point = package_mount_point(images_of_package(*images, spellings));
  if (!mount_point) {
    // Attached, but not where it can be used: nothing of it stays behind.
    for (const auto& attached_image : images_of_package(*images, spellings)) {
      if (const std::string target = detach_target(attached_image); !target.empty()) {
        (void)detach_after_copy(target, options.tool_limits);
      }
    }
    return std::unexpected(std::move(mount_point.error()));
  }
  platform::log_line("挂载路径: " + *mount_point);

  auto installed = copy_from_volume(*mount_point, options);
  // Detached on every outcome: an unverified or unused image left attached
  // (with -nobrowse, where Finder does not show it) helps nobody.
  auto detached = detach_after_copy(*mount_point, options.tool_limits);
  if (!installed) return std::unexpected(std::move(installed.error()));
  if (!detached) return detached;

  return launch_application(*installed, options);
}

}  // namespace vantel::install
