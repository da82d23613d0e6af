#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "install/exit_holds.hpp"
#include "install/install_status.hpp"
#include "install/macos/tool_run.hpp"
#include "platform/result.hpp"

namespace vantel::install {

// Where an installation failure arose, for whoever shows it to the user; the
// text is what the logs and reports carry.
enum class InstallFailureKind {
  other,
  signature,         // a code or package signature, or its publisher, was refused
  prompt_cancelled,  // the user closed the administrator prompt
  closed,            // the installer window closed: nothing more was started
  space,             // the destination's volume has no room for the application
  permission,        // the destination cannot be written: no permission, or read-only
  damaged,           // the disk image does not attach: the downloaded file is broken
  launch_failed,     // installed, but `open` failed
};

struct InstallFailure {
  InstallFailureKind kind = InstallFailureKind::other;
  std::string text;
  std::optional<std::uint64_t> needed_bytes;  // space, when known
  std::optional<std::uint64_t> free_bytes;    // space, when known
  std::filesystem::path installed_app;        // launch_failed: what to open again
};

using InstallResult = std::expected<void, InstallFailure>;

struct InstallOptions {
  // The Team ID the application and the installer package must be signed by;
  // empty: any valid signature the system trusts.
  std::string team_id;
  // The folder a disk image's application is copied into.
  std::filesystem::path applications_dir = "/Applications";
  // True once the installer is closing. Asked before each step that changes
  // the system and before the launch; a step already started is finished.
  std::function<bool()> closing;
  // How long each tool may run; `open` has tool_limits.launch to launch the application.
  ToolLimits tool_limits;
  // Held by each step that changes the system; the exit waits for them.
  ExitHolds system_changes;
  // Told each phase as it begins, on the installing thread: a disk image is
  // Installing then Opening (its signature can only be checked once it is
  // attached); an installer package is Verifying, WaitingForPassword, Opening.
  std::function<void(InstallPhase)> phase;
};

// Installs the downloaded package into /Applications and launches the
// application; blocks until done, including the administrator prompt of an
// installer package. Dispatches on the extension: exactly "dmg" or "pkg";
// anything else fails with "不支持的安装包类型: " and Some("<ext>") or None.
// Nothing is copied or run before the code's signature has been verified.
// Children are run one at a time by name on PATH; log lines go to standard
// output. The package file is never deleted. While something is copied or
// installed, a hold on options.system_changes keeps the process from ending under it.
InstallResult auto_install(const std::filesystem::path& package, const InstallOptions& options = {});

// Attaches the disk image (after detaching one left attached from the same
// path), copies its application bundle to /Applications under the bundle's own
// name, detaches the image and launches the copy. A failure after the attach
// detaches the image; a failed copy removes what it copied and puts back an
// earlier copy.
InstallResult auto_install_from_dmg(const std::filesystem::path& image, const InstallOptions& options = {});

// Runs the installer package with administrator rights through osascript, then
// launches /Applications/Vantel.app.
InstallResult auto_install_from_pkg(const std::filesystem::path& package, const InstallOptions& options = {});

// The text after the last dot of the last path component; none when that
// component has no dot, only a leading one, or the extension is not UTF-8.
std::optional<std::string> file_extension(const std::filesystem::path& path);

inline std::unexpected<InstallFailure> install_failure(std::string text,
                                                       InstallFailureKind kind = InstallFailureKind::other) {
  return std::unexpected(InstallFailure{kind, std::move(text), std::nullopt, std::nullopt, {}});
}

inline bool installer_closing(const InstallOptions& options) { return options.closing && options.closing(); }

}  // namespace vantel::install
