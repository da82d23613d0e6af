#pragma once
#include <filesystem>

#include "platform/result.hpp"

namespace vantel::platform {

// An exclusive advisory flock(2) on a lock file, held until destruction. It
// excludes other processes and other holders in this process alike. The file
// is created when missing and never removed (removing it would let two holders
// lock different files). The descriptor is close-on-exec, so child processes
// never keep a lock alive.
class FileLock {
 public:
  // Blocks until the lock is held; the error is the OS description.
  static Result<FileLock> acquire(const std::filesystem::path& lock_file);

  FileLock(FileLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : m_fd(fd) {}
  int m_fd = -1;
};

}  // namespace vantel::platform
