#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "install/failure.hpp"
#include "platform/result.hpp"
#include "platform/unique_fd.hpp"

namespace vantel::install {

// The file a download writes, ours alone. Whatever entry has its name (a file
// of someone else, a link, a FIFO) is removed, never written through, and the
// file is created afresh (O_EXCL, O_NOFOLLOW, O_NONBLOCK, mode 0600), then
// checked with fstat: regular, owned by the effective user, one link. Its one
// descriptor serves every attempt and later run of the process; the path is
// never opened again. Refuses a directory that other users can write unless
// it has the sticky bit: there anyone could swap the file under us.
// Used by one flow at a time. A failed operation is the OS error's text with
// its kind (Space for a full disk, ...), or a text of ours when the file is
// not what it must be.
class PackageFile {
 public:
  explicit PackageFile(std::filesystem::path path) : m_path(std::move(path)) {}

  const std::filesystem::path& path() const { return m_path; }

  // Bytes that writing the whole package from byte 0 frees first: the room an
  // earlier file at the path takes up.
  std::uint64_t bytes_freed_by_start() const;

  // Makes the file empty, for writing from byte 0: through the kept
  // descriptor while the path still names our file, else by creating it.
  FlowResult<void> reset();
  // The bytes our file holds; nullopt when no file of ours is at the path.
  std::optional<std::uint64_t> size() const;
  // Appends through the kept descriptor.
  FlowResult<void> append(std::string_view bytes);
  // Closes the descriptor and removes the file, when the path still names it.
  void remove();

  // Right before the file is handed to the installation: the path still names
  // the file we created, untouched in kind, owner, links and mode (0600).
  Result<void> check_unchanged() const;

 private:
  bool still_at_path() const;
  FlowResult<void> create();

  std::filesystem::path m_path;
  platform::UniqueFd m_fd;
  std::uint64_t m_device = 0;
  std::uint64_t m_inode = 0;
};

// Bytes free to an unprivileged writer in the directory; nullopt when the
// system cannot tell.
std::optional<std::uint64_t> free_bytes_in(const std::filesystem::path& directory);

// "2.1 MB": decimal megabytes with one decimal, rounded up (`round_up`) or down.
std::string megabytes_text(std::uint64_t bytes, bool round_up);

}  // namespace vantel::install
