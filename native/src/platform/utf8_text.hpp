#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vantel::platform {

// The control characters of ASCII: C0 (U+0000..U+001F) and DEL. A byte test,
// for texts that are looked at before or without decoding them.
constexpr bool is_ascii_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Every control character: C0, DEL and C1 (U+0080..U+009F).
constexpr bool is_control_character(char32_t c) {
  return c < 0x80 ? is_ascii_control(static_cast<unsigned char>(c)) : c < 0xA0;
}

// True when `text` holds a control character (C0, DEL or C1 as C2 80..C2 9F).
bool has_control_character(std::string_view text);

// `text` without leading and trailing characters that have the Unicode
// White_Space property; trimming stops at the first byte that is not UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

// True for valid UTF-8 made only of white space (or nothing).
bool is_blank(std::string_view bytes);

// `bytes` in double quotes as a debugger shows a text, so that it stays on one
// line and its ends are visible: \" \\ \n \r \t \0 escaped, other control
// characters (C0, DEL and C1) as \u{..}, bytes that are not UTF-8 as \xNN.
std::string debug_quoted(std::string_view bytes);

// Outside text for a log line: control characters (C0, DEL and C1) escaped as
// debug_quoted does, bytes that are not UTF-8 as \xNN, nothing else changed and
// no quotes added, so that the text cannot break or forge a line.
std::string escape_controls(std::string_view bytes);

// The longest start of `text` of at most `max_bytes` bytes that does not end
// inside a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, size_t max_bytes);

// `text` when it fits in `max_bytes`, else its utf8_prefix followed by "…".
std::string quote_at_most(std::string_view text, size_t max_bytes);

}  // namespace vantel::platform
