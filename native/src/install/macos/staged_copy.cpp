#include "install/macos/staged_copy.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "install/download/package_file.hpp"
#include "install/macos/copy_room.hpp"
#include "install/macos/signature_check.hpp"
#include "platform/log.hpp"
#include "platform/os_error.hpp"
#include "platform/path_swap.hpp"
#include "platform/process.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIncoming = ".incoming-";
constexpr std::string_view kPrevious = ".previous-";

std::unexpected<FlowError> copy_failure(std::string text, FailureKind kind) {
  return flow_fail("复制到 Applications 失败: " + std::move(text), kind);
}

std::string quoted(const fs::path& path) { return platform::debug_quoted(path.native()); }

// A path that cannot be examined is no directory.
bool is_real_directory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error));
}

bool process_is_gone(int pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// The process id in ".<name><marker><pid>"; none for any other name.
std::optional<int> leftover_pid(std::string_view entry, std::string_view stem, std::string_view marker) {
  if (!entry.starts_with(stem) || !entry.substr(stem.size()).starts_with(marker)) return std::nullopt;
  const std::string_view digits = entry.substr(stem.size() + marker.size());
  int pid = 0;
  const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (digits.empty() || failed != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return pid;
}

void remove_logged(const fs::path& path, std::string_view what) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) {
    platform::log_line(std::string(what) + "无法删除: " + quoted(path) + ": " + platform::os_error_text(error.value()));
  } else {
    platform::log_line(std::string("已删除") + std::string(what) + ": " + quoted(path));
  }
}

// Why the folder cannot take the copy, asked before anything is written:
// writing as this process's own identity (the effective one) is what counts.
FlowResult<void> check_writable(const fs::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0) {
    return copy_failure(platform::os_error_text(EROFS), FailureKind::ReadOnly);
  }
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
    const int error = errno;
    const FailureKind kind = error == EROFS ? FailureKind::ReadOnly : failure_kind_of_errno(error);
    return copy_failure(platform::os_error_text(error), kind);
  }
  return {};
}

}  // namespace

fs::path staging_path(const fs::path& destination, int pid) {
  return destination.parent_path() /
         ("." + destination.filename().native() + std::string(kIncoming) + std::to_string(pid));
}

void clean_leftovers(const fs::path& destination) {
  const fs::path folder = destination.parent_path();
  const std::string stem = "." + destination.filename().native();
  std::vector<fs::path> incoming;
  std::vector<fs::path> previous;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().native();
    if (auto pid = leftover_pid(name, stem, kIncoming); pid && (process_is_gone(*pid) || *pid == ::getpid())) {
      incoming.push_back(entries->path());
    } else if (auto pid = leftover_pid(name, stem, kPrevious); pid && (process_is_gone(*pid) || *pid == ::getpid())) {
      previous.push_back(entries->path());
    }
  }
  std::error_code missing;
  if (!fs::exists(fs::symlink_status(destination, missing)) && !previous.empty()) {
    // The newest aside is the copy that stood there last.
    auto newest = previous.begin();
    for (auto it = previous.begin(); it != previous.end(); ++it) {
      std::error_code ignored;
      if (fs::last_write_time(*it, ignored) > fs::last_write_time(*newest, ignored)) newest = it;
    }
    std::error_code moved;
    fs::rename(*newest, destination, moved);
    if (moved) {
      platform::log_line("之前的版本无法恢复: " + quoted(*newest) + ": " + platform::os_error_text(moved.value()));
    } else {
      platform::log_line("已恢复之前的版本: " + quoted(destination));
      previous.erase(newest);
    }
  }
  // A staging copy may be half: it never counts as an installed one.
  for (const auto& path : incoming) remove_logged(path, "上次未完成的复制");
  for (const auto& path : previous) remove_logged(path, "上次留下的旧版本");
}

FlowResult<void> staged_copy(const fs::path& app, const fs::path& destination, std::string_view team_id,
                             const ToolLimits& limits) {
  const fs::path folder = destination.parent_path();
  clean_leftovers(destination);
  if (auto writable = check_writable(folder); !writable) return writable;

  // The earlier copy stays until the new one has replaced it: the whole new one must fit beside it.
  const std::uint64_t needed = bytes_to_copy(app);
  if (const auto free = free_bytes_in(folder); free && *free < needed) {
    auto failure = copy_failure(
        "目标磁盘空间不足: 需要 " + megabytes_text(needed, true) + ", 可用 " + megabytes_text(*free, false),
        FailureKind::Space);
    failure.error().failure.needed_bytes = needed;
    failure.error().failure.free_bytes = *free;
    return failure;
  }

  const fs::path staging = staging_path(destination, ::getpid());
  std::error_code error;
  fs::remove_all(staging, error);
  auto copied = run_tool("cp", {"-R", app.native(), staging.native()}, limits.copy);
  std::string failure;
  FailureKind kind = FailureKind::Other;
  if (!copied) {
    failure = std::move(copied.error().text);
  } else if (!copied->status.success()) {
    failure = platform::describe_exit_status(copied->status);
    const std::uint64_t copied_bytes = is_real_directory(staging) ? bytes_to_copy(staging) : 0;
    kind = failed_copy_kind(folder, needed > copied_bytes ? needed - copied_bytes : 0);
  } else if (!is_real_directory(staging)) {
    failure = quoted(staging) + " 不是目录";
  }
  if (!failure.empty()) {
    remove_logged(staging, "未完成的复制");
    return copy_failure(std::move(failure), kind);
  }
  platform::log_line("已复制到暂存位置: " + quoted(staging));

  // What takes the real name is the copy itself, checked where it lies.
  if (auto verified = verify_app_signature(staging, team_id, limits.check); !verified) {
    remove_logged(staging, "未通过校验的复制");
    return verified;
  }
  auto swapped = platform::swap_into_place(staging, destination);
  if (!swapped) {
    remove_logged(staging, "未完成的复制");
    return copy_failure("无法替换 " + quoted(destination) + ": " + swapped.error(), FailureKind::Other);
  }
  platform::log_line("已替换到位: " + quoted(destination));
  // The earlier copy now stands at the staging name; if this is cut short, the next run clears it.
  if (*swapped) remove_logged(staging, "旧版本");
  platform::log_line("已复制到 /Applications");
  return {};
}

}  // namespace vantel::install
