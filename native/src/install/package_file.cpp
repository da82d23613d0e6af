/*
 * Manages the file behind a download and the disk space figures around it. One of the two open
 * methods must succeed before write(), and each replaces the descriptor left from the attempt
 * before.
 */
#include "install/package_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vantel::install {
namespace {
// Without O_CREAT, a file deleted between attempts gives ENOENT instead of a new, empty one.
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
}  // namespace

std::uint64_t PackageFile::bytes_freed_by_start() const {
  struct stat info {};
  if (::lstat(m_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  // st_blocks counts allocated 512-byte units, so a sparse file is not credited with room it never
  // took.
  return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

std::expected<void, int> PackageFile::open_from_start() {
  m_fd.reset(-1);
  if (!m_created) {
    m_fd.reset(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (m_fd.get() < 0) return std::unexpected(errno);
    m_created = true;
    return {};
  }
  m_fd.reset(::open(m_path.c_str(), kAppendFlags));
  if (m_fd.get() < 0 || ::ftruncate(m_fd.get(), 0) != 0) return std::unexpected(errno);
  return {};
}

std::expected<bool, int> PackageFile::open_to_append(std::uint64_t offset) {
  m_fd.reset(::open(m_path.c_str(), kAppendFlags));
  if (m_fd.get() < 0) return std::unexpected(errno);
  struct stat info {};
  if (::fstat(m_fd.get(), &info) != 0) return std::unexpected(errno);
  // fstat looks at the very file write() will extend. On false the descriptor stays open until the
  // caller closes it.
  return S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) == offset;
}

std::expected<void, int> PackageFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(m_fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    // A write may take fewer bytes than asked; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

void PackageFile::remove() {
  m_fd.reset(-1);
  ::unlink(m_path.c_str());
}

std::optional<std::uint64_t> free_bytes_in(const std::filesystem::path& directory) {
  struct statvfs info {};
  if (::statvfs(directory.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::string megabytes_text(std::uint64_t bytes, bool round_up) {
  constexpr std::uint64_t kTenth = 100'000;  // 0.1 MB
  // 2,010,001 bytes give 21 tenths rounded up ("2.1 MB") and 20 rounded down ("2.0 MB").
  const std::uint64_t tenths = round_up ? (bytes + kTenth - 1) / kTenth : bytes / kTenth;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

}  // namespace vantel::install
