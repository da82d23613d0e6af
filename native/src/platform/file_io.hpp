#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace vantel::platform {

// Writes all of `bytes`, retrying short writes and interruptions.
Result<void> write_all(int fd, std::string_view bytes);

// The whole file's bytes, or the OS description of why they cannot be had.
Result<std::string> read_file(const std::filesystem::path& path);

// At most the first `max_bytes` bytes of the file (all of a shorter one), so
// that a file of any size costs no more than that.
Result<std::string> read_file_start(const std::filesystem::path& path, std::size_t max_bytes);

// The file's bytes; nullopt when it does not exist. Other failures are the OS
// description.
Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path);

}  // namespace vantel::platform
