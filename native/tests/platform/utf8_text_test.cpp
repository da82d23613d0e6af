/*
 * Checks two ways to make arbitrary bytes printable: one substitutes replacement characters for
 * ill-formed parts, the other quotes the text and escapes what cannot be shown, so the original
 * bytes stay recognizable.
 */
#include "platform/utf8_text.hpp"

#include <gtest/gtest.h>
#include <string>

#include "platform/utf8.hpp"

namespace vantel::platform {
namespace {

TEST(Utf8Text, LossyDecodingReplacesEachMaximalIllFormedPart) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const std::string r = "\xEF\xBF\xBD";
  // A cut-off but so far valid sequence is replaced as a whole, so F0 9F 98 gives one mark. F4 90
  // is already out of range at its second byte, so F4 90 80 80 gives four.
  const Case cases[] = {
      {"valid text unchanged", "Vantel 中文 \xF0\x9F\x98\x80", "Vantel 中文 \xF0\x9F\x98\x80"},
      {"stray byte",
       "a\xFF"
       "b",
       "a" + r + "b"},
      {"truncated sequence is one part",
       "\xE4\xB8"
       "A",
       r + "A"},
      {"truncated four-byte sequence", "\xF0\x9F\x98", r},
      {"overlong form", "\xC0\xAF", r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"lone continuation", "\x80", r},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text) << "case: " << c.name;
}

TEST(Utf8Text, DebugQuotingKeepsATextOnOneVisibleLine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain path", "/tmp/Vantel 2.4.1.dmg", "\"/tmp/Vantel 2.4.1.dmg\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"single quote untouched", "it's", "\"it's\""},
      {"line breaks and tab", "a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {"NUL", std::string("a\0b", 3), "\"a\\0b\""},
      {"other control characters", "\x01\x1B\x7F", "\"\\u{1}\\u{1b}\\u{7f}\""},
      {"non-ASCII text kept", "安装包", "\"安装包\""},
      {"bytes that are not UTF-8", "a\xFF\xE4\xB8", "\"a\\xFF\\xE4\\xB8\""},
      {"empty", "", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.bytes), c.quoted) << "case: " << c.name;
}

}  // namespace
}  // namespace vantel::platform
