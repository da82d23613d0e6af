// Arbitrary output of `hdiutil info`, searched for the package volume.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "install/mount_point.hpp"
#include "platform/text_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view output(reinterpret_cast<const char*>(data), size);
  const auto mount_point = vantel::find_mount_point(output);
  if (!mount_point) return 0;
  // The rest of one line from "/Volumes/" on, naming the volume.
  VANTEL_FUZZ_CHECK(mount_point->starts_with("/Volumes/"));
  VANTEL_FUZZ_CHECK(mount_point->find("Vantel") != std::string::npos);
  VANTEL_FUZZ_CHECK(mount_point->find('\n') == std::string::npos);
  VANTEL_FUZZ_CHECK(vantel::platform::is_valid_utf8(*mount_point));
  return 0;
}
