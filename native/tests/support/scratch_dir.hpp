#pragma once
#include <filesystem>
#include <string>

namespace vantel::test {

// A new private directory under /tmp (mkdtemp) named after `prefix`.
std::filesystem::path make_scratch_directory(const std::string& prefix);

// A scratch directory removed with everything in it when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "vantel-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return m_path / relative; }

 private:
  std::filesystem::path m_path;
};

}  // namespace vantel::test
