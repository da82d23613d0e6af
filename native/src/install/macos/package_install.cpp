/*
 * Chooses between the disk image and installer package routes by the file name alone, without
 * opening the file.
 */
#include "install/macos/package_install.hpp"

#include <string_view>

#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {

std::optional<std::string> file_extension(const std::filesystem::path& path) {
  std::string_view name = path.native();
  while (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);
  if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const size_t dot = name.rfind('.');
  // ".dmg" has its only dot at position 0 and gives none, while "Vantel." gives an empty
  // extension, which is not none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  if (!platform::is_valid_utf8(extension)) return std::nullopt;
  return std::string(extension);
}

FlowResult<void> auto_install(const std::filesystem::path& package, const InstallOptions& options) {
  const auto extension = file_extension(package);
  // An absent extension equals neither literal, so it falls through to the error. The comparison
  // is case-sensitive: "DMG" is unsupported.
  if (extension == "dmg") return auto_install_from_dmg(package, options);
  if (extension == "pkg") return auto_install_from_pkg(package, options);
  return flow_fail("不支持的安装包类型: " +
                   (extension ? "Some(" + platform::debug_quoted(*extension) + ")" : std::string("None")));
}

}  // namespace vantel::install
