// Linux only: a private mount namespace.
#include "support/macos_sandbox.hpp"

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <utility>

#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "support/private_tmpfs.hpp"

namespace vantel::test {
namespace {

constexpr const char* kRoots[] = {"/Volumes", "/Applications"};

// MNT_DETACH takes a root out even while files in it are open. Results are ignored, so this also
// serves when only the first mount succeeded.
void unmount_roots() {
  for (const char* root : kRoots) ::umount2(root, MNT_DETACH);
}

}  // namespace

// Listing a tool twice throws, since its link already exists; a name without a fake gives a
// dangling link, as create_symlink does not check its target.
std::filesystem::path path_with_only_tools(const std::filesystem::path& dir, const std::vector<std::string>& tools) {
  namespace fs = std::filesystem;
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& tool : tools) {
    const fs::path target = tool == "cp" ? fs::path(fs::exists("/usr/bin/cp") ? "/usr/bin/cp" : "/bin/cp")
                                         : fake_macos_tools_dir() / "bin" / tool;
    fs::create_symlink(target, dir / tool);
  }
  return dir;
}

std::filesystem::path fake_macos_tools_dir() { return std::filesystem::path(VANTEL_TEST_DIR) / "fake-macos-tools"; }

// Keeps two failures apart in the message: the program could not be run, or it ran and ended
// badly.
Result<void> run_tool(const std::string& program, const std::vector<std::string>& args) {
  auto status = platform::run_to_completion(program, args);
  if (!status) return fail(program + ": " + status.error());
  if (!status->success()) return fail(program + ": " + platform::describe_exit_status(*status));
  return {};
}

Result<void> run_fixture_script(std::string_view script, const std::vector<std::string>& args) {
  return run_tool((fake_macos_tools_dir() / "fixtures" / script).string(), args);
}

Result<PrivateMacosRoots> PrivateMacosRoots::mount() {
  if (auto entered = enter_private_mount_namespace(); !entered) return fail(entered.error());
  PrivateMacosRoots roots;
  // Set before the first mount, so that an early return below lets the destructor undo whatever
  // was mounted.
  roots.m_mounted = true;
  for (const char* root : kRoots) {
    if (::mkdir(root, 0755) != 0 && errno != EEXIST)
      return fail(std::string(root) + ": " + platform::last_os_error_text());
    if (::mount("tmpfs", root, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=64m") != 0) {
      return fail(std::string("tmpfs on ") + root + ": " + platform::last_os_error_text());
    }
  }
  return roots;
}

PrivateMacosRoots::~PrivateMacosRoots() {
  if (m_mounted) unmount_roots();
}

Result<void> PrivateMacosRoots::make_applications_read_only() {
  // A remount replaces the flags, so MS_NOSUID and MS_NODEV are repeated to keep them.
  if (::mount(nullptr, "/Applications", nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
    return fail("read-only /Applications: " + platform::last_os_error_text());
  }
  return {};
}

// Leaves MS_RDONLY out, so calling this after make_applications_read_only() makes /Applications
// writable again.
Result<void> PrivateMacosRoots::remount_applications(const std::string& tmpfs_options) {
  if (::mount(nullptr, "/Applications", nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, tmpfs_options.c_str()) != 0) {
    return fail("remount of /Applications with " + tmpfs_options + ": " + platform::last_os_error_text());
  }
  return {};
}

// Counts inodes in use, the tmpfs's own root folder included: with nr_inodes=20 and three files,
// 20 - 16 = 4. Returns 0 if statvfs fails.
std::uint64_t PrivateMacosRoots::applications_files() const {
  struct statvfs info {};
  if (::statvfs("/Applications", &info) != 0) return 0;
  return info.f_files - info.f_ffree;
}

Result<std::unique_ptr<ReadOnlyBind>> ReadOnlyBind::make(const std::filesystem::path& dir) {
  if (auto entered = enter_private_mount_namespace(); !entered) return fail(entered.error());
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return fail("bind mount of " + dir.string() + ": " + platform::last_os_error_text());
  }
  // Owned from here on, so a failed remount still unmounts the bind.
  std::unique_ptr<ReadOnlyBind> bind(new ReadOnlyBind(dir));
  // Linux ignores MS_RDONLY on the call that creates a bind mount, so a second, remounting call
  // has to set it.
  if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return fail("read-only remount of " + dir.string() + ": " + platform::last_os_error_text());
  }
  return bind;
}

ReadOnlyBind::~ReadOnlyBind() { ::umount2(m_dir.c_str(), MNT_DETACH); }

}  // namespace vantel::test
