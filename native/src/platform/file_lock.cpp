/*
 * Opens the lock file, waits for an exclusive flock and gives the descriptor to the returned lock.
 */
#include "platform/file_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

#include "platform/os_error.hpp"

namespace vantel::platform {

Result<FileLock> FileLock::acquire(const std::filesystem::path& lock_file) {
  // flock belongs to the open file description, so a fresh open per call makes holders within one
  // process exclude each other.
  UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (fd.get() < 0) return fail(last_os_error_text());
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    return fail(last_os_error_text());
  }
  return FileLock(std::move(fd));
}

}  // namespace vantel::platform
