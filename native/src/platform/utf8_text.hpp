#pragma once
#include <string>
#include <string_view>

namespace vantel::platform {

// Each maximal ill-formed subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `text` without leading and trailing characters that have the Unicode
// White_Space property; trimming stops at the first byte that is not UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

// True for valid UTF-8 made only of white space (or nothing).
bool is_blank(std::string_view bytes);

// `bytes` in double quotes as a debugger shows a text, so that it stays on one
// line and its ends are visible: \" \\ \n \r \t \0 escaped, other control
// characters (C0, DEL and C1) as \u{..}, bytes that are not UTF-8 as \xNN.
std::string debug_quoted(std::string_view bytes);

}  // namespace vantel::platform
