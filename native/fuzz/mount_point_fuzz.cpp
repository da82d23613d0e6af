// Arbitrary output of `hdiutil info -plist`, searched for the package's volume.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "install/macos/mount_point.hpp"
#include "platform/utf8_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view output(reinterpret_cast<const char*>(data), size);
  const auto images = vantel::install::parse_hdiutil_info(output);
  if (!images) return 0;
  const auto mount_point =
      vantel::install::package_mount_point(vantel::install::images_of_package(*images, {"/tmp/Vantel.dmg"}));
  if (!mount_point) return 0;
  // A path right under /Volumes/ that the copy and the launch can use as it is.
  VANTEL_FUZZ_CHECK(mount_point->starts_with("/Volumes/") && mount_point->size() > 9);
  VANTEL_FUZZ_CHECK(!vantel::platform::has_control_character(*mount_point));
  return 0;
}
