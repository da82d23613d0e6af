#include "platform/utf8_text.hpp"

#include <cstdio>

#include "platform/utf8.hpp"

namespace vantel::platform {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string hex_escape(const char* format, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Control characters (C0, DEL, C1) and bytes that are not UTF-8 escaped;
// with `quote`, also the quotation mark and the backslash.
std::string escaped(std::string_view bytes, bool quote) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const auto step = utf8_step(bytes, at);
    if (!step.valid) {
      for (size_t k = 0; k < step.length; ++k) {
        out += hex_escape("\\x%02X", static_cast<unsigned char>(bytes[at + k]));
      }
    } else {
      switch (step.code_point) {
        case U'"':
          out += quote ? "\\\"" : "\"";
          break;
        case U'\\':
          out += quote ? "\\\\" : "\\";
          break;
        case U'\n':
          out += "\\n";
          break;
        case U'\r':
          out += "\\r";
          break;
        case U'\t':
          out += "\\t";
          break;
        case U'\0':
          out += "\\0";
          break;
        default:
          if (is_control_character(step.code_point)) {
            out += hex_escape("\\u{%x}", static_cast<unsigned>(step.code_point));
          } else {
            out.append(bytes.substr(at, step.length));
          }
      }
    }
    at += step.length;
  }
  return out;
}

}  // namespace

bool has_control_character(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto step = utf8_step(text, at);
    if (step.valid && is_control_character(step.code_point)) return true;
    at += step.length;
  }
  return false;
}

std::string debug_quoted(std::string_view bytes) { return "\"" + escaped(bytes, true) + "\""; }

std::string escape_controls(std::string_view bytes) { return escaped(bytes, false); }

std::string_view utf8_prefix(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte dropped; if it is a continuation byte, the cut is inside a
  // sequence. For "a€" (61 E2 82 AC) and a limit of 3, end moves from 3 to 1 and "a" remains.
  // Three steps back are enough for a four-byte sequence.
  size_t end = max_bytes;
  // Back off to the start of the sequence the cut falls into.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 && max_bytes - end < 3) --end;
  return text.substr(0, end);
}

std::string quote_at_most(std::string_view text, size_t max_bytes) {
  const std::string_view kept = utf8_prefix(text, max_bytes);
  std::string quoted(kept);
  // The ellipsis comes on top of the limit, so the result can be three bytes longer than
  // max_bytes.
  if (kept.size() < text.size()) quoted += "…";
  return quoted;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  while (!text.empty()) {
    const auto step = utf8_step(text, 0);
    if (!step.valid || !is_white_space(step.code_point)) break;
    text.remove_prefix(step.length);
  }
  while (!text.empty()) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto step = utf8_step(text, start);
    // The sequence must reach exactly to the end. In "a " followed by a stray 80, the step finds
    // the space but not the last byte, so trimming stops.
    if (!step.valid || start + step.length != text.size() || !is_white_space(step.code_point)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

bool is_blank(std::string_view bytes) { return is_valid_utf8(bytes) && trim_unicode_whitespace(bytes).empty(); }

}  // namespace vantel::platform
