// Linux only: the Linux side of platform/system.hpp.
#include "platform/system.hpp"

#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dirs.hpp"
#include "platform/os_error.hpp"

namespace vantel::platform {

Result<std::filesystem::path> executable_path() {
  std::error_code error;
  // The kernel keeps this link pointing at the running binary. The error_code overload reports
  // failure through `error` instead of throwing.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("/proc/self/exe: " + os_error_text(error.value()));
  if (path.empty()) return fail("/proc/self/exe is empty");
  return path;
}

// A set XDG_CONFIG_HOME wins over the home directory; with neither, the caller gets nullopt and no
// guessed path.
std::optional<std::filesystem::path> user_config_dir() {
  if (auto config = absolute_env_path("XDG_CONFIG_HOME")) return config;
  if (auto home = home_dir()) return *home / ".config";
  return std::nullopt;
}

std::filesystem::path default_temp_dir() { return "/tmp"; }

Result<void> sync_to_storage(int fd) {
  if (::fsync(fd) != 0) return fail(last_os_error_text());
  return {};
}

timespec modification_time(const struct stat& info) { return info.st_mtim; }

std::optional<FileIdentity> regular_file_identity(const std::filesystem::path& path) {
  struct stat info {};
  // lstat looks at the link itself, so a symbolic link to a regular file gives nullopt, just as a
  // missing path does.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const timespec modified = modification_time(info);
  // The time becomes one nanosecond count: 2 s and 5 ns give 2'000'000'005. Widening before the
  // multiplication keeps a 32-bit tv_sec from overflowing.
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::int64_t>(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec,
                      static_cast<std::uint64_t>(info.st_size)};
}

void name_this_thread(const char* name) {
  // The kernel takes at most 15 bytes and refuses longer names outright.
  std::string cut(name, ::strnlen(name, 15));
  (void)::pthread_setname_np(::pthread_self(), cut.c_str());
}

}  // namespace vantel::platform
