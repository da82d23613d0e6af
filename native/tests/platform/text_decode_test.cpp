/*
 * Checks the way from raw response bytes to UTF-8 text. A byte order mark picks the encoding
 * first, then the charset label from the content type, and UTF-8 is the fallback; malformed parts
 * turn into U+FFFD instead of failing the whole text. The conversion loop is also driven on its
 * own with a stub in place of iconv, and the label parser and the strict UTF-8 check have tables
 * of their own.
 */
#include "platform/text_decode.hpp"

#include <cerrno>
#include <gtest/gtest.h>

#include "platform/utf8.hpp"

namespace vantel::platform {
namespace {

TEST(DecodeText, FollowsTheMarkThenTheLabelThenUtf8) {
  struct Case {
    std::string name;
    // Inputs with NUL bytes are built with an explicit length, since a bare literal would end at
    // the first NUL.
    std::string bytes;
    std::string content_type;
    std::string text;
  };
  // One mark stands for each maximal broken part. In "a\xC3(\xE2\x82\xF0\x80z" the C3 gives one,
  // E2 82 together give one, and F0 and 80 give one each, because 80 cannot follow F0.
  const std::string fffd = "\xEF\xBF\xBD";
  // Some literals are split after a hex escape because a following letter such as "a" would be
  // read as one more hex digit. The latin1 case uses 0x80, which is the euro sign in windows-1252
  // but a control character in true Latin-1.
  const Case cases[] = {
      {"plain UTF-8", "caf\xC3\xA9", "application/json", "caf\xC3\xA9"},
      {"UTF-8 mark is dropped", "\xEF\xBB\xBF{}", "", "{}"},
      {"UTF-16LE mark", std::string("\xFF\xFE{\0\xE9\0}\0", 8), "", "{\xC3\xA9}"},
      {"UTF-16BE mark", std::string("\xFE\xFF\0{\0\xE9\0}", 8), "", "{\xC3\xA9}"},
      {"mark wins over the label", std::string("\xFF\xFEh\0i\0", 6), "text/plain; charset=iso-8859-1", "hi"},
      {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "", "\xF0\x9F\x98\x80"},
      {"UTF-16 lone surrogate",
       std::string("\xFF\xFE\x3D\xD8"
                   "a\0",
                   6),
       "", fffd + "a"},
      {"UTF-16 odd trailing byte",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "", "a" + fffd},
      {"utf-16le label without a mark", std::string("o\0k\0", 4), "text/plain; charset=utf-16le", "ok"},
      {"Latin-1 label", "caf\xE9", "application/json; charset=ISO-8859-1", "caf\xC3\xA9"},
      {"latin1 reads as windows-1252", "\x80", "text/plain; charset=latin1", "\xE2\x82\xAC"},
      {"quoted label, other parameters first", "\xE9", "text/plain; format=flowed; charset=\"windows-1252\"",
       "\xC3\xA9"},
      {"upper-case parameter name", "\xE9", "text/plain; CHARSET=l1", "\xC3\xA9"},
      {"Shift_JIS through iconv", "\x93\xFA\x96\x7B", "text/plain; charset=shift_jis", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"gbk through iconv", "\xC4\xE3\xBA\xC3", "text/plain; charset=GBK", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"legacy malformed tail", "a\x82", "text/plain; charset=shift_jis", "a" + fffd},
      {"unknown label reads as UTF-8", "caf\xC3\xA9", "application/json; charset=x-klingon", "caf\xC3\xA9"},
      {"empty label reads as UTF-8", "\xC3\xA9", "application/json; charset=", "\xC3\xA9"},
      {"replacement label", "anything", "text/html; charset=iso-2022-kr", fffd},
      {"malformed UTF-8, maximal subparts", "a\xC3(\xE2\x82\xF0\x80z", "", "a" + fffd + "(" + fffd + fffd + fffd + "z"},
      {"UTF-8 surrogate encoding", "\xED\xA0\x80", "", fffd + fffd + fffd},
      {"truncated UTF-8 at the end", "ok\xE2\x82", "text/plain; charset=utf-8", "ok" + fffd},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_text(c.bytes, c.content_type), c.text) << "case: " << c.name;
}

// A converter that reports a full buffer without moving either pointer ends
// the conversion instead of being called for ever.
TEST(ConvertWith, StopsWhenACallMakesNoHeadway) {
  struct Case {
    const char* name;
    bool stuck_on_input;  // else only the final shift makes no headway
    std::string text;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"stuck after the first byte", true, "a" + fffd},
      {"stuck in the final shift", false, "abc"},
  };
  for (const auto& c : cases) {
    int calls = 0;
    // Copies one byte a call; where stuck, reports E2BIG and moves nothing.
    const auto step = [&](char** src, std::size_t* src_left, char** dst, std::size_t* dst_left) -> std::size_t {
      ++calls;
      // A null `src` is iconv's form of the final call that flushes the shift state. Stuck on
      // input, the first call moves "a" and the second moves nothing, so the unread rest becomes
      // one U+FFFD. Stuck in the flush, all three letters are already out and no mark is added.
      const bool stuck = src == nullptr ? !c.stuck_on_input : c.stuck_on_input && calls > 1;
      if (stuck || calls > 100) {
        // As with iconv, the return value tells only that the call stopped; errno tells why, so it
        // has to be set before each such return.
        errno = E2BIG;
        return static_cast<std::size_t>(-1);
      }
      if (src == nullptr || *src_left == 0) return 0;
      *(*dst)++ = *(*src)++;
      --*src_left;
      --*dst_left;
      if (*src_left == 0) return 0;
      errno = E2BIG;  // more to come, after some headway
      return static_cast<std::size_t>(-1);
    };
    EXPECT_EQ(convert_with("abc", step), c.text) << "case: " << c.name;
    // The work itself takes three one-byte calls and the final shift; the loose bound leaves open
    // how often a stuck call is tried again.
    EXPECT_LT(calls, 100) << "case: " << c.name;
  }
}

TEST(CharsetParameter, ReadsOnlyTheCharsetParameter) {
  // A semicolon inside quotes does not end a parameter, a backslash there escapes the next
  // character, and a part without "=" is passed over. The first part is the media type, so a bare
  // "charset=utf-8" yields no label. The label keeps its case.
  const std::pair<std::string, std::string> cases[] = {
      {"application/json; charset=utf-8", "utf-8"},
      {"application/json;charset=UTF-16", "UTF-16"},
      {"text/plain; name=\"a;charset=x\"; charset=y", "y"},
      {"text/plain; charset=\"q\\\"d\"", "q\"d"},
      {"text/plain; broken; charset=z", "z"},
      {"text/plain", ""},
      {"charset=utf-8", ""},
      {"", ""},
  };
  for (const auto& [content_type, label] : cases)
    EXPECT_EQ(charset_parameter(content_type), label) << "case: " << content_type;
}

TEST(IsValidUtf8, RefusesEveryIllFormedSequence) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("facebook \xE6\x97\xA5 \xF0\x9F\x98\x80"));
  // In turn: a byte UTF-8 never uses, an overlong slash, a surrogate, a value above U+10FFFF and a
  // cut-off sequence. PrintToString escapes the bytes so that a failure message stays readable.
  for (const std::string bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xE6\x97"})
    EXPECT_FALSE(is_valid_utf8(bad)) << "case: " << testing::PrintToString(bad);
}

}  // namespace
}  // namespace vantel::platform
