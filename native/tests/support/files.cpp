/*
 * Reads and writes whole files as raw bytes and cuts text into lines for the tests.
 */
#include "support/files.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantel::test {

std::optional<std::string> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_file(const std::filesystem::path& path) { return read_bytes(path).value_or(""); }

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("writing " + path.string() + " failed");
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  // "a\n\nb" gives "a", "" and "b". A final line feed adds no empty line, because start then
  // equals text.size().
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> complete_lines(std::string_view text) {
  auto lines = split_lines(text);
  // "a\nb" keeps only "a". Non-empty text always yields at least one line, so pop_back() has
  // something to remove.
  if (!text.empty() && !text.ends_with('\n')) lines.pop_back();
  return lines;
}

}  // namespace vantel::test
