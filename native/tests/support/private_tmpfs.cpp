// Linux only: a private mount namespace.
#include "support/private_tmpfs.hpp"

#include <sched.h>
#include <sys/mount.h>

#include "platform/os_error.hpp"

namespace vantel::test {

Result<void> enter_private_mount_namespace() {
  // The static runs the body once, even with concurrent callers, and keeps a failure for good.
  // unshare moves only the calling thread: one already running elsewhere stays in the old
  // namespace, though it gets the same result.
  static const Result<void> entered = []() -> Result<void> {
    if (::unshare(CLONE_NEWNS) != 0) return fail("unshare(CLONE_NEWNS): " + platform::last_os_error_text());
    // Without this, mounts made here would propagate back to the host.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return fail("making / private: " + platform::last_os_error_text());
    }
    return {};
  }();
  return entered;
}

Result<PrivateTmpfs> PrivateTmpfs::mount(const std::filesystem::path& directory, std::size_t size) {
  if (auto entered = enter_private_mount_namespace(); !entered) return fail(entered.error());
  const std::string options = "mode=1777,size=" + std::to_string(size);
  if (::mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    return fail("tmpfs on " + directory.string() + ": " + platform::last_os_error_text());
  return PrivateTmpfs(directory);
}

PrivateTmpfs::~PrivateTmpfs() {
  // A moved-from object has an empty path, so only the last holder unmounts.
  if (!m_directory.empty()) ::umount2(m_directory.c_str(), MNT_DETACH);
}

}  // namespace vantel::test
