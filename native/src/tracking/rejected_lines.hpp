#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vantel::tracking {

// The most that the file of set-aside queue lines holds; older entries give way.
inline constexpr std::size_t kMaxRejectedBytes = 1024 * 1024;

// Appends `lines` (each already capped by the reader) to `file`, one per line,
// keeping the file within kMaxRejectedBytes by dropping its oldest entries.
// Best effort: the file is only there to be looked at, so failures are ignored.
void set_aside_lines(const std::filesystem::path& file, const std::filesystem::path& temp,
                     const std::vector<std::string>& lines);

}  // namespace vantel::tracking
