#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.hpp"

namespace vantel::test {

// native/tests/fake-macos-tools: bin/ (the fake tools, to put first on PATH),
// fixtures/ (make-app-bundle, sign-app-bundle, make-dmg, make-pkg).
std::filesystem::path fake_macos_tools_dir();

// Makes `dir` afresh as a PATH directory holding only `tools` from the fakes,
// plus the real cp when "cp" is listed; returns `dir`.
std::filesystem::path path_with_only_tools(const std::filesystem::path& dir, const std::vector<std::string>& tools);

// Runs `program` (looked up on PATH) with `args`; an error naming the program
// and how it ended unless it exits 0.
Result<void> run_tool(const std::string& program, const std::vector<std::string>& args);

// Runs fake-macos-tools/fixtures/<script> with `args`; an error unless it exits 0.
Result<void> run_fixture_script(std::string_view script, const std::vector<std::string>& args);

// Fresh, empty tmpfs mounts on /Volumes and /Applications, visible only to this
// thread and the children it starts: the first use moves the calling thread into
// a private mount namespace, so call it from the test's main thread. Needs root.
// The mount points are created on the real root only if missing. Unmounted when
// the object goes.
class PrivateMacosRoots {
 public:
  static Result<PrivateMacosRoots> mount();
  PrivateMacosRoots(PrivateMacosRoots&& other) noexcept : m_mounted(std::exchange(other.m_mounted, false)) {}
  PrivateMacosRoots& operator=(PrivateMacosRoots&&) = delete;
  ~PrivateMacosRoots();

  // Remounts /Applications read-only: nothing, root included, can write there.
  Result<void> make_applications_read_only();
  // Remounts /Applications's tmpfs with other limits ("size=1m", "nr_inodes=20").
  Result<void> remount_applications(const std::string& tmpfs_options);
  // Files (and folders) /Applications's tmpfs holds now.
  std::uint64_t applications_files() const;

 private:
  PrivateMacosRoots() = default;
  bool m_mounted = false;
};

// `dir` bind-mounted read-only onto itself in the private mount namespace of
// PrivateMacosRoots: nothing, root included, can write there until the object
// goes. Needs root.
class ReadOnlyBind {
 public:
  static Result<std::unique_ptr<ReadOnlyBind>> make(const std::filesystem::path& dir);
  ~ReadOnlyBind();
  ReadOnlyBind(const ReadOnlyBind&) = delete;
  ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;

 private:
  explicit ReadOnlyBind(std::filesystem::path dir) : m_dir(std::move(dir)) {}
  std::filesystem::path m_dir;
};

}  // namespace vantel::test
