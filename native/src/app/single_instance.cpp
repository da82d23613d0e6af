/*
 * Decides which installer of a user goes on, by a lock on one file. The file is opened and checked
 * before the lock is tried; the winner then writes its process id into it, and a loser reads that
 * id back through holder_of(). run() uses the id to bring the other installer forward.
 */
#include "app/single_instance.hpp"

#include <charconv>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_lock.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::app {
namespace {

// O_NOFOLLOW refuses a symbolic link in the file's place, and O_NONBLOCK keeps open() from waiting
// on a FIFO.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// The process id the holder wrote; 0 when there is none to read.
pid_t holder_of(const std::filesystem::path& lock_file) {
  platform::UniqueFd fd(::open(lock_file.c_str(), O_RDONLY | kOpenFlags));
  char text[32] = {};
  const ssize_t got = fd.get() < 0 ? -1 : ::pread(fd.get(), text, sizeof text - 1, 0);
  pid_t pid = 0;
  // Parsing stops at the newline, so "4312\n" gives 4312; empty or non-numeric text leaves pid at
  // 0.
  if (got > 0) std::from_chars(text, text + got, pid);
  return pid > 0 ? pid : 0;
}

}  // namespace

Result<InstanceClaim> claim_single_instance(const std::filesystem::path& state_dir) {
  std::error_code error;
  std::filesystem::create_directories(state_dir, error);
  if (error) return fail(platform::os_error_text(error.value()));
  const std::filesystem::path lock_file = state_dir / "installer.lock";
  platform::UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0600));
  if (fd.get() < 0) return fail(platform::last_os_error_text());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(platform::last_os_error_text());
  // Checked on the open descriptor, before the truncation below could empty a file that is not
  // ours.
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    return fail("锁文件不是当前用户的普通文件: " + platform::debug_quoted(lock_file.native()));
  }
  auto locked = platform::FileLock::try_acquire(std::move(fd));
  if (!locked) return fail(std::move(locked.error()));
  if (!*locked) return InstanceClaim{.first = false, .holder = holder_of(lock_file)};
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate((*locked)->fd(), 0) != 0 || ::pwrite((*locked)->fd(), pid.data(), pid.size(), 0) < 0)
    return fail(platform::last_os_error_text());
  // Held for the rest of the process: the exit ends it without destructors.
  new platform::FileLock(std::move(**locked));
  return InstanceClaim{};
}

}  // namespace vantel::app
