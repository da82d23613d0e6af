/*
 * Sets up a temporary base directory with a state directory path inside it, and reads and writes
 * whole files as raw bytes.
 */
#include "support/state_dir_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantel::test {

StateDirFixture::StateDirFixture() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantel-state-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_base = pattern;
  // Only the path is formed here; the folder is not created.
  m_installer_dir = m_base / "vantel-installer";
}

StateDirFixture::~StateDirFixture() {
  std::error_code ignored;
  std::filesystem::remove_all(m_base, ignored);
}

std::optional<std::string> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives nullopt, while an empty one gives an empty string.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // This catches a failed open as well, because writing to an unopened stream leaves it in a
  // failed state.
  if (!out) throw std::runtime_error("writing " + path.string() + " failed");
}

}  // namespace vantel::test
