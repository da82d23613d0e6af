#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.hpp"

namespace vantel {

// Installs the downloaded package into /Applications and launches the
// application; blocks until done, including the administrator prompt of an
// installer package. Dispatches on the extension: exactly "dmg" or "pkg";
// anything else fails with "不支持的安装包类型: " and Some("<ext>") or None.
// Nothing is copied or run before the code's signature has been verified.
// Children are run one at a time by name on PATH; log lines go to standard
// output. The package file is never deleted.
Result<void> auto_install(const std::filesystem::path& package);

// Attaches the disk image, copies its first *.app to /Applications under the
// bundle's own name, detaches the image and launches the copy. On a failure
// after the attach the image stays attached.
Result<void> auto_install_from_dmg(const std::filesystem::path& image);

// Runs the installer package with administrator rights through osascript, then
// launches /Applications/Vantel.app.
Result<void> auto_install_from_pkg(const std::filesystem::path& package);

// The text after the last dot of the last path component; none when that
// component has no dot, only a leading one, or the extension is not UTF-8.
std::optional<std::string> file_extension(const std::filesystem::path& path);

}  // namespace vantel
