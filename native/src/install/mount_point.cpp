#include "install/mount_point.hpp"

#include "platform/utf8_text.hpp"

namespace vantel {

std::optional<std::string> find_mount_point(std::string_view hdiutil_info_output) {
  constexpr std::string_view kVolumes = "/Volumes/";
  const std::string text = platform::utf8_lossy(hdiutil_info_output);
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
      rest = {};
    } else {
      rest.remove_prefix(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    const size_t volumes = line.find(kVolumes);
    if (volumes == std::string_view::npos) continue;
    const std::string_view candidate = line.substr(volumes);
    if (candidate.find("Vantel") != std::string_view::npos) return std::string(candidate);
  }
  return std::nullopt;
}

}  // namespace vantel
