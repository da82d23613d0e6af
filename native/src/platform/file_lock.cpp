/*
 * Takes the flock on a descriptor the caller gives up: success moves it into the FileLock, failure
 * closes it on return.
 */
#include "platform/file_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

#include "platform/os_error.hpp"

namespace vantel::platform {

Result<FileLock> FileLock::acquire(UniqueFd fd) {
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    return fail(last_os_error_text());
  }
  return FileLock(std::move(fd));
}

Result<std::optional<FileLock>> FileLock::try_acquire(UniqueFd fd) {
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Held by someone else is an ordinary answer here, kept apart from real errors.
    if (errno == EWOULDBLOCK) return std::optional<FileLock>();
    return fail(last_os_error_text());
  }
  return std::optional<FileLock>(FileLock(std::move(fd)));
}

}  // namespace vantel::platform
