/*
 * Decodes UTF-8 one code point at a time to validate text and to trim white space from its ends.
 * decode_one() is the shared base: is_valid_utf8() advances by the lengths it returns, and
 * trim_unicode_whitespace() uses it at the front and, through last_sequence_start(), at the back.
 * is_blank() validates before it trims, because trimming expects valid input.
 */
#include "tracking/utf8_text.hpp"

#include <cstdint>
#include <optional>

namespace vantel::tracking {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// The code point at the start of `bytes`, or nullopt when it is not well-formed.
std::optional<Decoded> decode_one(std::string_view bytes) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  // `bytes` must not be empty; the callers check this before each call.
  std::uint8_t lead = byte(0);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = 0;
  char32_t minimum = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // Checked before the loop, so a sequence cut short at the end of the text is refused without
  // reading past it.
  if (bytes.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E3 80 80 starts at 3, becomes 0xC0, then 0x3000.
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // `minimum` refuses overlong forms: C1 81 decodes to 0x41, which is below 0x80 and belongs in
  // one byte.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return Decoded{value, length};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the UTF-8 sequence that ends at `end` (exclusive) in valid text.
std::size_t last_sequence_start(std::string_view text, std::size_t end) {
  // `end` must be above 0. The result is an index: for "a" followed by E3 80 80 and `end` 4, the
  // walk back over the continuation bytes stops at 1.
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    auto decoded = decode_one(bytes);
    if (!decoded) return false;
    bytes.remove_prefix(decoded->length);
  }
  return true;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  while (!text.empty()) {
    auto decoded = decode_one(text);
    if (!decoded || !is_white_space(decoded->code_point)) break;
    text.remove_prefix(decoded->length);
  }
  while (!text.empty()) {
    std::size_t start = last_sequence_start(text, text.size());
    auto decoded = decode_one(text.substr(start));
    if (!decoded || !is_white_space(decoded->code_point)) break;
    text.remove_suffix(text.size() - start);
  }
  // The result is a view into the caller's bytes, so it is valid only as long as they are.
  return text;
}

bool is_blank(std::string_view bytes) {
  return is_valid_utf8(bytes) && trim_unicode_whitespace(bytes).empty();
}

}  // namespace vantel::tracking
