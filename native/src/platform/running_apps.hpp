#pragma once
#include <filesystem>
#include <vector>

#include "platform/result.hpp"

namespace vantel::platform {

// The processes running the application bundle at `bundle` (an absolute
// path): on macOS the running applications with that bundle, or with an
// executable inside it; on Linux the processes whose executable lies inside
// it. The caller is never among them; processes the account may not examine
// are not seen. One definition per system (running_apps_linux.cpp,
// running_apps_macos.mm).
std::vector<int> processes_running_bundle(const std::filesystem::path& bundle);

// Asks the process to quit as the user's own Quit would: `terminate` on
// macOS (the application may still ask to save), SIGTERM on Linux. An error
// (the OS description) when the request could not be made.
Result<void> ask_to_quit(int pid);

}  // namespace vantel::platform
