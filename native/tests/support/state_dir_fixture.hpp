#pragma once
#include <filesystem>
#include <string>

#include "support/scratch_dir.hpp"

namespace vantel::test {

// A scratch directory whose `vantel-installer` folder is the
// state directory tests hand to the tracking code; removed with everything in
// it afterwards. Child processes get it as $XDG_CONFIG_HOME (child_env()).
class StateDirFixture {
 public:
  StateDirFixture() : m_installer_dir(m_base / "vantel-installer") {}

  const std::filesystem::path& base() const { return m_base.path(); }
  // The state directory: <base>/vantel-installer unless moved.
  const std::filesystem::path& installer_dir() const { return m_installer_dir; }
  // Makes <path>/vantel-installer the state directory instead.
  void place_under(const std::filesystem::path& path) { m_installer_dir = path / "vantel-installer"; }
  // The environment entry that makes a child process use <base>/vantel-installer.
  std::string child_env() const { return "XDG_CONFIG_HOME=" + m_base.path().string(); }

 private:
  ScratchDir m_base{"vantel-state"};
  std::filesystem::path m_installer_dir;
};

}  // namespace vantel::test
