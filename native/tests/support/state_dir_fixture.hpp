#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vantel::test {

// A fresh temporary directory (mkdtemp) whose `vantel-installer` folder is the
// state directory tests hand to the tracking code; removed with everything in
// it afterwards. Child processes get it as $XDG_CONFIG_HOME (child_env()).
class StateDirFixture {
 public:
  StateDirFixture();
  ~StateDirFixture();
  StateDirFixture(const StateDirFixture&) = delete;
  StateDirFixture& operator=(const StateDirFixture&) = delete;

  const std::filesystem::path& base() const { return m_base; }
  // The state directory: <base>/vantel-installer unless moved.
  const std::filesystem::path& installer_dir() const { return m_installer_dir; }
  // Makes <path>/vantel-installer the state directory instead.
  void place_under(const std::filesystem::path& path) { m_installer_dir = path / "vantel-installer"; }
  // The environment entry that makes a child process use <base>/vantel-installer.
  std::string child_env() const { return "XDG_CONFIG_HOME=" + m_base.string(); }

 private:
  std::filesystem::path m_base;
  std::filesystem::path m_installer_dir;
};

// The file's bytes, or nullopt when it does not exist.
std::optional<std::string> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace vantel::test
