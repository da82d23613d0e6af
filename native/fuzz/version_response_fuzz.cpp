// The version endpoint's reply body, as the strict VersionResponse reader sees it.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "fuzz_check.hpp"
#include "install/download/version_lookup.hpp"
#include "platform/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto address = vantel::install::read_version_response(body);
  if (!address) {
    VANTEL_FUZZ_CHECK(!address.error().empty());
    return 0;
  }
  // What the reader accepts, it reads back the same from a clean reply.
  VANTEL_FUZZ_CHECK(vantel::platform::is_valid_utf8(*address));
  for (const bool success : {true, false}) {
    const auto again =
        vantel::install::read_version_response(nlohmann::json{{"success", success}, {"data", *address}}.dump());
    VANTEL_FUZZ_CHECK(again && *again == *address);
  }
  return 0;
}
