#pragma once
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/result.hpp"
#include "platform/unique_fd.hpp"

namespace vantel::platform {

// An exclusive advisory flock(2) on a lock file, held until destruction. It
// excludes other processes and other holders in this process alike. Callers
// never remove a lock file that is a regular file (removing it would let two
// holders lock different files), and open it close-on-exec, so child
// processes never keep a lock alive.
class FileLock {
 public:
  // Locks the lock file the caller opened (read-write); blocks until the lock
  // is held. The error is the OS description.
  static Result<FileLock> acquire(UniqueFd fd);
  // Locks it only when no one else holds it; nullopt when someone does.
  static Result<std::optional<FileLock>> try_acquire(UniqueFd fd);

  int fd() const { return m_fd.get(); }

  // Moving hands the lock over; closing the descriptor releases it.
  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept = default;

 private:
  explicit FileLock(UniqueFd fd) : m_fd(std::move(fd)) {}
  UniqueFd m_fd;
};

}  // namespace vantel::platform
