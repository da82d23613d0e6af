#include "tracking/state_file.hpp"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io.hpp"
#include "platform/log.hpp"
#include "platform/os_error.hpp"
#include "platform/system.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::tracking {
namespace {

std::string_view kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Takes what stands at `path` out of the way when it is not a regular file;
// false when a regular file (or nothing) is there, or it cannot be moved.
bool set_aside(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return false;
  const std::string name = platform::escape_controls(path.filename().native());
  std::string what = "[TRACK] " + name + " is " + std::string(kind_of(info.st_mode));
  if (S_ISDIR(info.st_mode)) {
    // Its contents are none of ours to delete.
    static std::atomic<unsigned> next{0};
    const std::filesystem::path aside =
        path.native() + ".aside." + std::to_string(::getpid()) + "." + std::to_string(next++);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
      platform::log_line(what + ", cannot be moved aside: " + platform::last_os_error_text());
      return false;
    }
    platform::log_line(what + ", moved aside to " + platform::escape_controls(aside.filename().native()));
    return true;
  }
  if (::unlink(path.c_str()) != 0) {
    platform::log_line(what + ", cannot be removed: " + platform::last_os_error_text());
    return false;
  }
  platform::log_line(what + ", removed");
  return true;
}

// One open: the descriptor of a regular file, else -1 with errno set (EFTYPE-like
// cases as EINVAL after closing what was opened).
platform::UniqueFd open_regular(const std::filesystem::path& path, int flags, mode_t mode) {
  platform::UniqueFd fd(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
  if (fd.get() < 0) return fd;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return platform::UniqueFd();
  if (!S_ISREG(info.st_mode)) {
    fd.reset();
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  return fd;
}

}  // namespace

Result<platform::UniqueFd> open_state_file(const std::filesystem::path& path, int flags, mode_t mode) {
  platform::UniqueFd fd = open_regular(path, flags, mode);
  if (fd.get() >= 0) return fd;
  if (errno == ENOENT) return fail(platform::last_os_error_text());
  // A link (ELOOP; EMLINK on some systems), a directory, a FIFO without a
  // reader (ENXIO), or, with O_EXCL, any of them standing at the name.
  const std::string first_error = platform::last_os_error_text();
  if (!set_aside(path)) return fail(first_error);
  fd = open_regular(path, flags, mode);
  if (fd.get() < 0) return fail(platform::last_os_error_text());
  return fd;
}

Result<platform::UniqueFd> create_state_temp(const std::filesystem::path& temp) {
  // A regular leftover goes here; anything else is set aside by the open.
  struct stat info {};
  if (::lstat(temp.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(temp.c_str());
  return open_state_file(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
}

Result<void> replace_state_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                std::string_view bytes) {
  auto written = [&]() -> Result<void> {
    auto fd = create_state_temp(temp);
    if (!fd) return fail(fd.error());
    if (auto result = platform::write_all(fd->get(), bytes); !result) return result;
    if (auto synced = platform::sync_to_storage(fd->get()); !synced) return synced;
    if (auto closed = fd->close(); !closed) return closed;
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(platform::last_os_error_text());
    return {};
  }();
  if (!written) ::unlink(temp.c_str());
  return written;
}

Result<std::string> read_state_file_start(const std::filesystem::path& path, std::size_t max_bytes) {
  auto fd = open_state_file(path, O_RDONLY);
  if (!fd) return fail(fd.error());
  std::string bytes(max_bytes, '\0');
  std::size_t got_total = 0;
  while (got_total < max_bytes) {
    const ssize_t got = ::read(fd->get(), bytes.data() + got_total, max_bytes - got_total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(platform::last_os_error_text());
    }
    if (got == 0) break;
    got_total += static_cast<std::size_t>(got);
  }
  bytes.resize(got_total);
  return bytes;
}

}  // namespace vantel::tracking
