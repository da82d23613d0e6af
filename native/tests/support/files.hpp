#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantel::test {

// The file's bytes, or nullopt when it cannot be opened (missing, say).
std::optional<std::string> read_bytes(const std::filesystem::path& path);
// The file's bytes; empty when it cannot be opened.
std::string read_file(const std::filesystem::path& path);
// Writes `bytes` as the whole file, creating its folders; throws on failure.
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

// The lines of `text` without their line feeds; an unterminated last line counts.
std::vector<std::string> split_lines(std::string_view text);
// Only the lines ended by a line feed: what a file another process is still
// writing holds for sure.
std::vector<std::string> complete_lines(std::string_view text);

}  // namespace vantel::test
