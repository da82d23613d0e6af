// Linux only: the Linux side of platform/running_apps.hpp, from /proc.
#include "platform/running_apps.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace vantel::platform {

std::vector<int> processes_running_bundle(const std::filesystem::path& bundle) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(bundle, error);
  const std::string inside = (error ? bundle : resolved).native() + "/";
  std::vector<int> pids;
  fs::directory_iterator entries("/proc", error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().native();
    int pid = 0;
    const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (failed != std::errc() || end != name.data() + name.size() || pid == ::getpid()) continue;
    std::error_code unreadable;  // gone meanwhile, a kernel thread, or not ours to examine
    const fs::path executable = fs::read_symlink(entries->path() / "exe", unreadable);
    if (!unreadable && executable.native().starts_with(inside)) pids.push_back(pid);
  }
  return pids;
}

Result<void> ask_to_quit(int pid) {
  if (::kill(pid, SIGTERM) != 0 && errno != ESRCH) return fail(last_os_error_text());
  return {};
}

}  // namespace vantel::platform
