// macOS only: the macOS side of platform/system.hpp.
#include "platform/system.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mach-o/dyld.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dirs.hpp"
#include "platform/os_error.hpp"

namespace vantel::platform {

Result<std::filesystem::path> executable_path() {
  std::uint32_t size = PATH_MAX;
  std::vector<char> buffer(size);
  if (::_NSGetExecutablePath(buffer.data(), &size) != 0) {
    buffer.resize(size);  // `size` now holds the length it needs
    if (::_NSGetExecutablePath(buffer.data(), &size) != 0) return fail("_NSGetExecutablePath failed");
  }
  char resolved[PATH_MAX];
  if (::realpath(buffer.data(), resolved) == nullptr) {
    return fail(std::string(buffer.data()) + ": " + last_os_error_text());
  }
  return std::filesystem::path(resolved);
}

std::optional<std::filesystem::path> user_config_dir() {
  if (auto home = home_dir()) return *home / "Library" / "Application Support";
  return std::nullopt;
}

std::filesystem::path default_temp_dir() {
  char buffer[PATH_MAX];
  const std::size_t length = ::confstr(_CS_DARWIN_USER_TEMP_DIR, buffer, sizeof buffer);
  if (length > 1 && length <= sizeof buffer) return buffer;
  return "/tmp";
}

Result<void> sync_to_storage(int fd) {
  // fsync leaves the data in the drive's cache; F_FULLFSYNC flushes it. Some
  // file systems (network, FAT) refuse it, and fsync is the best they offer.
  if (::fcntl(fd, F_FULLFSYNC) == 0) return {};
  if (::fsync(fd) != 0) return fail(last_os_error_text());
  return {};
}

timespec modification_time(const struct stat& info) { return info.st_mtimespec; }

std::optional<FileIdentity> regular_file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const timespec modified = modification_time(info);
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::int64_t>(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec,
                      static_cast<std::uint64_t>(info.st_size)};
}

void name_this_thread(const char* name) {
  // macOS names only the calling thread and allows 63 bytes.
  std::string cut(name, ::strnlen(name, 63));
  (void)::pthread_setname_np(cut.c_str());
}

}  // namespace vantel::platform
