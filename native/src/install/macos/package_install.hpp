#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "install/exit_holds.hpp"
#include "install/failure.hpp"
#include "install/install_status.hpp"
#include "install/macos/tool_run.hpp"

namespace vantel::install {

struct InstallOptions {
  // The Team ID the application and the installer package must be signed by;
  // empty: any valid signature the system trusts.
  std::string team_id;
  // The folder a disk image's application is copied into.
  std::filesystem::path applications_dir = "/Applications";
  // True once the installer is closing. Asked before each step that changes
  // the system and before the launch; a step already started is finished, one
  // not started fails with the kind Cancelled.
  std::function<bool()> closing;
  // How long each tool may run; `open` has tool_limits.launch to launch the application.
  ToolLimits tool_limits;
  // Held by each step that changes the system; the exit waits for them.
  ExitHolds system_changes;
  // Told each phase as it begins, on the installing thread: a disk image is
  // Installing then Opening (its signature can only be checked once it is
  // attached); an installer package is Verifying, WaitingForPassword, Opening.
  std::function<void(InstallPhase)> phase;
  // Asked while the application to be replaced is running: true once for each
  // time the user asked it to quit ("Quit Vantel").
  std::function<bool()> take_quit_request;
  // The disk image's copy runs with an administrator's password: this
  // program, or privileged_copy_program when set, runs the staged copy
  // through `osascript … with administrator privileges`.
  bool with_administrator = false;
  std::filesystem::path privileged_copy_program;
};

// Installs the downloaded package into /Applications and launches the
// application; blocks until done, including the administrator prompt of an
// installer package. Dispatches on the extension: exactly "dmg" or "pkg";
// anything else fails with "不支持的安装包类型: " and Some("<ext>") or None.
// Nothing is copied or run before the code's signature has been verified.
// Children are run one at a time by name on PATH; log lines go to standard
// output. The package file is never deleted. While something is copied or
// installed, a hold on options.system_changes keeps the process from ending under it.
FlowResult<void> auto_install(const std::filesystem::path& package, const InstallOptions& options = {});

// Attaches the disk image (after detaching one left attached from the same
// path), waits while the installed copy runs, puts its application bundle in
// /Applications under the bundle's own name in one step (staged_copy; with an
// administrator's password when options say so), detaches the image and
// launches the copy. A failure after the attach detaches the image; a failed
// copy leaves /Applications as it was.
FlowResult<void> auto_install_from_dmg(const std::filesystem::path& image, const InstallOptions& options = {});

// Waits while /Applications/Vantel.app runs, runs the installer package with
// administrator rights through osascript, then launches /Applications/Vantel.app.
FlowResult<void> auto_install_from_pkg(const std::filesystem::path& package, const InstallOptions& options = {});

// The text after the last dot of the last path component; none when that
// component has no dot, only a leading one, or the extension is not UTF-8.
std::optional<std::string> file_extension(const std::filesystem::path& path);

inline bool installer_closing(const InstallOptions& options) { return options.closing && options.closing(); }

}  // namespace vantel::install
