// A response body and its Content-Type, decoded to UTF-8 text.
//
// The first byte picks the Content-Type from kContentTypes; a byte past the
// table takes it from the input up to the first line feed instead.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "platform/text_decode.hpp"
#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"

namespace {

// One label of every kind of decoder, stateful and multi-byte ones included.
constexpr std::array<std::string_view, 16> kContentTypes = {
    "",
    "application/json",
    "application/json; charset=utf-8",
    "text/html; charset=\"UTF-16\"",
    "text/plain;charset=utf-16be",
    "text/plain; charset=x-user-defined",
    "text/plain; charset=iso-2022-kr",
    "text/plain; charset=iso-8859-1",
    "text/plain; charset=windows-1251",
    "text/plain; charset=gb18030",
    "text/plain; charset=big5",
    "text/plain; charset=shift_jis",
    "text/plain; charset=euc-jp",
    "text/plain; charset=iso-2022-jp",
    "text/plain; charset=euc-kr",
    "text/plain; charset=x-unknown",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view content_type;
  if (data[0] < kContentTypes.size()) {
    content_type = kContentTypes[data[0]];
  } else {
    const size_t end = input.find('\n');
    content_type = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }

  (void)vantel::platform::charset_parameter(content_type);
  const std::string text = vantel::platform::decode_text(input, content_type);
  VANTEL_FUZZ_CHECK(vantel::platform::is_valid_utf8(text));

  // The UTF-8 check and the lossy decoder agree with one another.
  const bool valid = vantel::platform::is_valid_utf8(input);
  const std::string lossy = vantel::platform::utf8_lossy(input);
  VANTEL_FUZZ_CHECK(vantel::platform::is_valid_utf8(lossy));
  VANTEL_FUZZ_CHECK(valid == (lossy == input));
  if (valid) {
    const std::string_view trimmed = vantel::platform::trim_unicode_whitespace(input);
    VANTEL_FUZZ_CHECK(trimmed.data() >= input.data() && trimmed.data() + trimmed.size() <= input.data() + input.size());
    VANTEL_FUZZ_CHECK(vantel::platform::is_blank(input) == trimmed.empty());
  }
  const bool has_mark =
      input.starts_with("\xEF\xBB\xBF") || input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF");
  if (!has_mark) VANTEL_FUZZ_CHECK(vantel::platform::decode_text(input, "") == lossy);
  return 0;
}
