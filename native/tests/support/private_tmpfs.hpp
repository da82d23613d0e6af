#pragma once
#include <filesystem>
#include <string>
#include <utility>

#include "platform/result.hpp"

namespace vantel::test {

// Moves the calling thread (and the children it starts) into a private mount
// namespace, once per process; later calls return the first outcome. Needs root.
Result<void> enter_private_mount_namespace();

// A tmpfs of `size` bytes mounted on `directory` (which must exist) in the
// private mount namespace, for a disk that fills up. Unmounted when the object goes.
class PrivateTmpfs {
 public:
  static Result<PrivateTmpfs> mount(const std::filesystem::path& directory, std::size_t size);
  PrivateTmpfs(PrivateTmpfs&& other) noexcept : m_directory(std::exchange(other.m_directory, {})) {}
  PrivateTmpfs& operator=(PrivateTmpfs&&) = delete;
  ~PrivateTmpfs();

 private:
  explicit PrivateTmpfs(std::filesystem::path directory) : m_directory(std::move(directory)) {}
  std::filesystem::path m_directory;
};

}  // namespace vantel::test
