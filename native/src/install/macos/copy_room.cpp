/*
 * Estimates the room a copy needs and, once a copy has failed, asks the target volume for the
 * likely cause. Neither function changes anything on disk.
 */
#include "install/macos/copy_room.hpp"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vantel::install {
namespace {

constexpr std::uint64_t kBlock = 4096;

// 1 byte gives 4096, 4096 stays 4096 and 4097 gives 8192; an empty file counts 0.
std::uint64_t in_blocks(std::uint64_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

}  // namespace

std::uint64_t bytes_to_copy(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::uint64_t total = kBlock;  // the bundle's own folder
  fs::recursive_directory_iterator entries(root, fs::directory_options::skip_permission_denied, error);
  for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    const fs::file_status status = entries->symlink_status(error);
    if (error) break;
    if (fs::is_regular_file(status)) {
      const std::uintmax_t size = entries->file_size(error);
      total += error ? 0 : in_blocks(size);
      // Without this the loop condition would see the error and end the walk at one unreadable
      // file.
      error.clear();
    } else {
      total += kBlock;
    }
  }
  return total;
}

FailureKind failed_copy_kind(const std::filesystem::path& folder, std::uint64_t still_needed) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return FailureKind::Other;
  // Asked before the access check, which fails on a read-only volume as well and would report
  // Permission.
  if ((info.f_flag & ST_RDONLY) != 0) return FailureKind::ReadOnly;
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) return FailureKind::Permission;
  const std::uint64_t free = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
  if (free < still_needed || info.f_favail == 0) return FailureKind::Space;
  return FailureKind::Other;
}

}  // namespace vantel::install
