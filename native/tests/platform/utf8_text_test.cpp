/*
 * Checks three ways of handling text that may not be valid UTF-8. Lossy decoding puts U+FFFD in
 * place of broken parts, debug quoting keeps the broken bytes as visible escapes, and the control
 * character test looks past them to what follows. The tables mix valid, cut-off and forbidden
 * sequences, because where a broken part ends decides the result.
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
  // F0 9F 98 could still have become a character, so its three bytes share one mark. ED A0 80 gets
  // three: A0 may not follow ED, which leaves three bytes that each fail alone.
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
      {"C1 control character",
       "a\xC2\x85"
       "b",
       "\"a\\u{85}b\""},
      {"non-ASCII text kept", "安装包", "\"安装包\""},
      {"bytes that are not UTF-8", "a\xFF\xE4\xB8", "\"a\\xFF\\xE4\\xB8\""},
      {"empty", "", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.bytes), c.quoted) << "case: " << c.name;
}

TEST(Utf8Text, ControlCharactersAreC0DelAndC1) {
  struct Case {
    const char* name;
    std::string text;
    bool has_control;
  };
  // C1 is encoded as C2 80 to C2 9F, so C2 A0 falls just outside. A lone 0x85 is a broken byte,
  // not a character. After a broken E4 the scan must go on at the very next byte, or the control
  // character behind it would be missed.
  const Case cases[] = {
      {"plain text", "/Volumes/Vantel 2.4", false},
      {"empty", "", false},
      {"NUL", std::string("a\0b", 3), true},
      {"line feed", "a\nb", true},
      {"unit separator", "a\x1F", true},
      {"DEL", "a\x7F", true},
      {"first C1", "a\xC2\x80", true},
      {"last C1", "a\xC2\x9F", true},
      {"no-break space", "a\xC2\xA0", false},
      {"continuation byte of another character", "\xC4\x80 \xE2\x80\x85", false},
      {"lone byte in the C1 range", "a\x85", false},
      {"C1 after a broken sequence", "\xE4\xC2\x85", true},
      {"C0 after a broken sequence", "\xE4\x0A", true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_control_character(c.text), c.has_control) << "case: " << c.name;
  // A byte test sees only the ASCII ones: 0x80..0x9F are also parts of other characters.
  EXPECT_TRUE(is_ascii_control(0x00) && is_ascii_control(0x1F) && is_ascii_control(0x7F));
  EXPECT_FALSE(is_ascii_control(0x20) || is_ascii_control(0x85));
}

}  // namespace
}  // namespace vantel::platform
