/*
 * Makes uniquely named directories under /tmp and, through ScratchDir, deletes them with their
 * contents.
 */
#include "support/scratch_dir.hpp"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace vantel::test {

std::filesystem::path make_scratch_directory(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  return std::filesystem::path(buffer.data());
}

ScratchDir::ScratchDir(const std::string& prefix) : m_path(make_scratch_directory(prefix)) {}

ScratchDir::~ScratchDir() {
  // Errors are dropped because a destructor must not throw. Symlinks are skipped below since
  // permissions() follows them and could change a target outside the directory.
  std::error_code ignored;
  // Tests may leave read-only entries behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    if (!it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace vantel::test
