#pragma once
#include <string_view>

namespace vantel::tracking {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `text` without leading and trailing Unicode white space (the White_Space
// property). `text` must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

// True for valid UTF-8 made only of white space (or nothing). Bytes that are
// not UTF-8 are never blank.
bool is_blank(std::string_view bytes);

}  // namespace vantel::tracking
