/*
 * Keeps a download's file on disk and ties each later step to the very file it made. create()
 * records the device and inode of the new file, and still_at_path() compares them with what the
 * path names now; reset(), size() and remove() act on that answer. append() uses the descriptor
 * alone, so a reset() must have succeeded before it. Two free functions report a directory's free
 * space and print byte counts.
 */
#include "install/download/package_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

std::unexpected<FlowError> os_fault(int error) {
  return flow_fail(platform::os_error_text(error), failure_kind_of_errno(error));
}

// In a directory that others can write, only the sticky bit keeps them from
// removing or renaming a file of ours and putting theirs in its place.
FlowResult<void> check_directory(const std::filesystem::path& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return os_fault(errno);
  // Mode 0755 passes, 0775 is refused for its group write bit, and 1777 passes because of the
  // sticky bit.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
    return flow_fail("临时目录其他用户可写且没有粘滞位，无法安全保存安装包: " +
                     platform::debug_quoted(directory.native()));
  }
  return {};
}

}  // namespace

std::uint64_t PackageFile::bytes_freed_by_start() const {
  struct stat info {};
  // lstat looks at the entry itself, so a link counts as 0, not as the size of its target.
  if (::lstat(m_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  // st_blocks counts units of 512 bytes whatever the filesystem's own block size: 8 blocks are
  // 4096 bytes.
  return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

bool PackageFile::still_at_path() const {
  struct stat info {};
  // The open descriptor keeps the inode in use, so its number cannot pass to another file while it
  // is compared here.
  return m_fd.get() >= 0 && ::lstat(m_path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         static_cast<std::uint64_t>(info.st_dev) == m_device && static_cast<std::uint64_t>(info.st_ino) == m_inode;
}

FlowResult<void> PackageFile::create() {
  // Dropped first, so that after a failure further down still_at_path() says no instead of
  // vouching for the old file.
  m_fd.reset();
  if (auto safe = check_directory(m_path.parent_path()); !safe) return safe;
  // Replacing the name, never writing through what stands there: a hard link
  // to a file elsewhere, a FIFO that would block the open, another user's file.
  if (::unlink(m_path.c_str()) != 0 && errno != ENOENT) return os_fault(errno);
  // O_EXCL fails the open if a new entry took the name since the unlink.
  platform::UniqueFd fd(
      ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (fd.get() < 0) return os_fault(errno);
  // The mode is exact whatever the umask, so that the check before the installation can insist on it.
  if (::fchmod(fd.get(), 0600) != 0) return os_fault(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return os_fault(errno);
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) {
    return flow_fail("安装包文件不是新建的文件: " + platform::debug_quoted(m_path.native()));
  }
  // Kept only once each check has passed; the early returns above leave the object without a file.
  m_fd = std::move(fd);
  m_device = static_cast<std::uint64_t>(info.st_dev);
  m_inode = static_cast<std::uint64_t>(info.st_ino);
  return {};
}

FlowResult<void> PackageFile::reset() {
  if (!still_at_path()) return create();
  // No seek is needed: the descriptor was opened with O_APPEND, so the next write lands at the new
  // end, byte 0.
  if (::ftruncate(m_fd.get(), 0) != 0) return os_fault(errno);
  return {};
}

std::optional<std::uint64_t> PackageFile::size() const {
  struct stat info {};
  // The path is only compared; the size comes from the descriptor, so it is that of our file.
  if (!still_at_path() || ::fstat(m_fd.get(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

FlowResult<void> PackageFile::append(std::string_view bytes) {
  // write may take fewer bytes than offered: of 10 bytes with 4 written, the loop offers the other
  // 6. After an error the part already written stays in the file.
  while (!bytes.empty()) {
    const ssize_t written = ::write(m_fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_fault(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

void PackageFile::remove() {
  // This must come before the descriptor is closed, since still_at_path() needs it open.
  if (still_at_path()) ::unlink(m_path.c_str());
  m_fd.reset();
}

Result<void> PackageFile::check_unchanged() const {
  struct stat info {};
  // The mask 07777 covers the setuid, setgid and sticky bits too, so any of them set also fails
  // the check.
  const bool same = m_fd.get() >= 0 && ::lstat(m_path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                    static_cast<std::uint64_t>(info.st_dev) == m_device &&
                    static_cast<std::uint64_t>(info.st_ino) == m_inode && info.st_uid == ::geteuid() &&
                    info.st_nlink == 1 && (info.st_mode & 07777) == 0600;
  if (!same) return fail("安装包文件在安装前已被替换或更改: " + platform::debug_quoted(m_path.native()));
  return {};
}

std::optional<std::uint64_t> free_bytes_in(const std::filesystem::path& directory) {
  struct statvfs info {};
  if (::statvfs(directory.c_str(), &info) != 0) return std::nullopt;
  // Both factors are widened before the multiplication, so narrow system types cannot overflow it.
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::string megabytes_text(std::uint64_t bytes, bool round_up) {
  constexpr std::uint64_t kTenth = 100'000;  // 0.1 MB
  // 2,140,000 bytes are 21.4 tenths: "2.1 MB" rounded down, "2.2 MB" rounded up.
  const std::uint64_t tenths = round_up ? (bytes + kTenth - 1) / kTenth : bytes / kTenth;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

}  // namespace vantel::install
