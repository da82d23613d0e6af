#include "platform/uuid.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>

#include "platform/os_error.hpp"

namespace vantel::platform {
namespace {

// getentropy exists on Linux and macOS alike and fills up to 256 bytes per call.
void fill_random(std::uint8_t* data, std::size_t size) {
  if (::getentropy(data, size) != 0) {
    // Only a system without a kernel random source gets here; no weaker source is acceptable.
    const std::string line = "getentropy failed: " + last_os_error_text() + "\n";
    std::fputs(line.c_str(), stderr);
    std::abort();
  }
}

}  // namespace

std::string random_uuid_v4() {
  std::array<std::uint8_t, 16> bytes{};
  fill_random(bytes.data(), bytes.size());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10xx

  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace vantel::platform
