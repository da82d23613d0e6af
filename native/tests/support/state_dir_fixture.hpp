#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vantel::test {

// A fresh temporary directory (mkdtemp) that serves as $XDG_CONFIG_HOME while
// the object lives; removed with everything in it afterwards. Set it before
// any thread that reads the environment starts.
class StateDirFixture {
 public:
  StateDirFixture();
  ~StateDirFixture();
  StateDirFixture(const StateDirFixture&) = delete;
  StateDirFixture& operator=(const StateDirFixture&) = delete;

  const std::filesystem::path& base() const { return m_base; }
  // <base>/vantel-installer
  std::filesystem::path installer_dir() const { return m_base / "vantel-installer"; }
  // Points $XDG_CONFIG_HOME at `path` instead (restored at destruction).
  void point_config_home_at(const std::filesystem::path& path);

 private:
  std::filesystem::path m_base;
  std::optional<std::string> m_saved;
};

// The file's bytes, or nullopt when it does not exist.
std::optional<std::string> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace vantel::test
