#include "install/download/temp_dir.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log.hpp"
#include "platform/os_error.hpp"
#include "platform/private_dir.hpp"
#include "platform/system.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

// Whoever owns a directory, or can write to it, can rename what lies below it
// and put something else in its place.
Result<void> check_one_directory(const std::filesystem::path& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) {
    return fail(platform::debug_quoted(directory.native()) + ": " + platform::last_os_error_text());
  }
  if (!S_ISDIR(info.st_mode)) return fail(platform::debug_quoted(directory.native()) + " 不是目录");
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
    return fail(platform::debug_quoted(directory.native()) + " 属于其他用户 (uid " + std::to_string(info.st_uid) + ")");
  }
  const bool others_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (others_write && !((info.st_mode & S_ISVTX) != 0 && info.st_uid == 0)) {
    return fail(platform::debug_quoted(directory.native()) + " 其他用户可写");
  }
  return {};
}

}  // namespace

std::filesystem::path temporary_directory() {
  // An empty TMPDIR would make a relative path and scatter packages into the
  // working directory.
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir && *tmpdir) return tmpdir;
  return platform::default_temp_dir();
}

Result<std::filesystem::path> directory_only_we_control(const std::filesystem::path& directory) {
  // Resolved first: a link's target is what holds the files, and the link
  // itself is then never followed again.
  char* resolved = ::realpath(directory.c_str(), nullptr);
  if (resolved == nullptr) {
    return fail(platform::debug_quoted(directory.native()) + ": " + platform::last_os_error_text());
  }
  const std::filesystem::path real(resolved);
  std::free(resolved);
  for (std::filesystem::path at = real;; at = at.parent_path()) {
    if (auto checked = check_one_directory(at); !checked) return std::unexpected(std::move(checked.error()));
    if (at == at.root_path() || !at.has_relative_path()) break;
  }
  return real;
}

FlowResult<std::filesystem::path> package_directory(const std::filesystem::path& state_dir) {
  const std::filesystem::path temporary = temporary_directory();
  auto safe = directory_only_we_control(temporary);
  if (safe) return *safe;
  const std::filesystem::path own = state_dir / "packages";
  platform::log_line("临时目录不安全 (" + safe.error() + ")，安装包改存到 " + platform::debug_quoted(own.native()));
  // Ours and closed to everyone else; what lies above it is the user's home,
  // and whoever controls that has the user's account anyway.
  if (auto made = platform::ensure_private_directory(own); !made) {
    return flow_fail("无法安全保存安装包: " + made.error());
  }
  return own;
}

}  // namespace vantel::install
