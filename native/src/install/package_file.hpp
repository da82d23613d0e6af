#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/unique_fd.hpp"

namespace vantel::install {

// The file a download writes, across its attempts. A symbolic link at its
// path is never followed. Errors are errno values.
class PackageFile {
 public:
  explicit PackageFile(std::filesystem::path path) : m_path(std::move(path)) {}

  const std::filesystem::path& path() const { return m_path; }
  bool created() const { return m_created; }

  // Bytes that writing the whole package from byte 0 frees first: the size of
  // an earlier file at the path, which is truncated.
  std::uint64_t bytes_freed_by_start() const;

  // For writing from byte 0: the first time creates or truncates the file;
  // after that opens it only to append, and empties it.
  std::expected<void, int> open_from_start();
  // For appending after `offset` bytes: false when the file no longer holds
  // exactly that many.
  std::expected<bool, int> open_to_append(std::uint64_t offset);
  std::expected<void, int> write(std::string_view bytes);
  void close() { m_fd.reset(-1); }
  // Closes and deletes the file.
  void remove();

 private:
  std::filesystem::path m_path;
  platform::UniqueFd m_fd;
  bool m_created = false;
};

// Bytes free to an unprivileged writer in the directory; nullopt when the
// system cannot tell.
std::optional<std::uint64_t> free_bytes_in(const std::filesystem::path& directory);

// "2.1 MB": decimal megabytes with one decimal, rounded up (`round_up`) or down.
std::string megabytes_text(std::uint64_t bytes, bool round_up);

}  // namespace vantel::install
