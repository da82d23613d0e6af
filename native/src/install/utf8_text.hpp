#pragma once
#include <string>
#include <string_view>

namespace vantel {

// Each maximal ill-formed subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `bytes` in double quotes as a debugger shows a text, so that it stays on one
// line and its ends are visible: \" \\ \n \r \t \0 escaped, other control
// characters as \u{..}, bytes that are not UTF-8 as \xNN.
std::string debug_quoted(std::string_view bytes);

}  // namespace vantel
