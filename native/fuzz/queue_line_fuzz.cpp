// One line of the pending queue, read as a TrackPayload.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"
#include "tracking/payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto payload = vantel::tracking::read_payload(line);
  if (!payload) {
    VANTEL_FUZZ_CHECK(!payload.error().empty());
    return 0;
  }
  // A payload that was read is written as one clean UTF-8 line (controls as
  // spaces) that reads back and writes again the same: what a flush sends is
  // what the line held, less the skipped members.
  const std::string written = vantel::tracking::queue_line_json(*payload);
  VANTEL_FUZZ_CHECK(written.find('\n') == std::string::npos);
  VANTEL_FUZZ_CHECK(vantel::platform::is_valid_utf8(written));
  VANTEL_FUZZ_CHECK(!vantel::platform::has_control_character(written));
  const auto again = vantel::tracking::read_payload(written);
  VANTEL_FUZZ_CHECK(again.has_value() && vantel::tracking::queue_line_json(*again) == written);
  return 0;
}
