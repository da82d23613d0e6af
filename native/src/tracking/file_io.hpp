#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace vantel::tracking {

// The file's bytes; nullopt when it does not exist. Other failures are the OS
// description.
Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path);

// Truncates or creates the file (mode 0666 less the umask) and writes `bytes`.
Result<void> write_file(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` to `temp` (same directory), flushes it to disk and renames it
// over `target`: a crash leaves the old content or the new, never a mix.
// Callers serialise uses of the same `temp`.
Result<void> replace_file_atomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                                     std::string_view bytes);

}  // namespace vantel::tracking
