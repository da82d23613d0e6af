#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vantel::platform {

// One step of the UTF-8 walk at bytes[at] (at < bytes.size()).
struct Utf8Step {
  bool valid;
  std::size_t length;   // of the sequence, or of the maximal ill-formed subpart
  char32_t code_point;  // 0 when not valid
};

// Well-formed sequences per the Unicode table of UTF-8 byte ranges. Inline:
// decoding a response body takes one step per character.
inline Utf8Step utf8_step(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {true, 1, lead};
  std::size_t continuations = 0;
  char32_t code_point = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {false, 1, 0};
  }
  std::size_t next = at + 1;
  for (std::size_t k = 0; k < continuations; ++k, ++next) {
    if (next >= bytes.size()) return {false, next - at, 0};
    const auto byte = static_cast<unsigned char>(bytes[next]);
    if (byte < low || byte > high) return {false, next - at, 0};
    code_point = (code_point << 6) | (byte & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {true, continuations + 1, code_point};
}

bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 form of `code_point`, which must be a Unicode scalar value
// (at most U+10FFFF, not a surrogate). Inline for the same reason as utf8_step.
inline void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// Each maximal ill-formed subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vantel::platform
