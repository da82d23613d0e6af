/*
 * Turns a response body of any supported encoding into UTF-8. decode_text picks the decoder: a
 * byte-order mark decides first, otherwise charset_parameter extracts a label and
 * encoding_for_label finds its row in the table. UTF-16 and x-user-defined are decoded here by
 * hand, while legacy encodings go through iconv, driven by the loop in convert_with. That loop
 * sees the converter only as a callback and owns the buffering, error recovery and final flush.
 * Nothing is kept between calls: each legacy body opens and closes its own iconv descriptor.
 */
#include "platform/text_decode.hpp"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <initializer_list>

#include "platform/ascii_case.hpp"
#include "platform/utf8.hpp"

namespace vantel::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Selects the branch in decode_text. Only Legacy uses iconv; Replacement does not decode at all
// and turns a whole non-empty body into a single U+FFFD.
enum class Kind { Utf8, Utf16Le, Utf16Be, Replacement, UserDefined, Legacy };

struct Encoding {
  Kind kind;
  const char* iconv_name;  // Legacy only
  // Must be written in lower case, because the lookup compares them with a lowered key.
  std::initializer_list<std::string_view> labels;
};

// The label table of the WHATWG Encoding Standard; legacy encodings name the
// glibc converter closest to the standard's decoder.
const std::array<Encoding, 39> kEncodings{{
    {Kind::Utf8, nullptr, {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
    {Kind::Legacy, "IBM866", {"866", "cp866", "csibm866", "ibm866"}},
    {Kind::Legacy,
     "ISO-8859-2",
     {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", "iso_8859-2:1987", "l2",
      "latin2"}},
    {Kind::Legacy,
     "ISO-8859-3",
     {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988", "l3",
      "latin3"}},
    {Kind::Legacy,
     "ISO-8859-4",
     {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", "iso_8859-4:1988", "l4",
      "latin4"}},
    {Kind::Legacy,
     "ISO-8859-5",
     {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", "iso_8859-5",
      "iso_8859-5:1988"}},
    {Kind::Legacy,
     "ISO-8859-6",
     {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6", "iso-8859-6-e",
      "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6", "iso_8859-6:1987"}},
    {Kind::Legacy,
     "ISO-8859-7",
     {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126", "iso8859-7", "iso88597",
      "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
    {Kind::Legacy,
     "ISO-8859-8",
     {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138", "iso8859-8", "iso88598",
      "iso_8859-8", "iso_8859-8:1988", "visual"}},
    {Kind::Legacy, "ISO-8859-8", {"csiso88598i", "iso-8859-8-i", "logical"}},
    {Kind::Legacy,
     "ISO-8859-10",
     {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
    {Kind::Legacy, "ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
    {Kind::Legacy, "ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
    {Kind::Legacy, "ISO-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
    {Kind::Legacy, "ISO-8859-16", {"iso-8859-16"}},
    {Kind::Legacy, "KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
    {Kind::Legacy, "KOI8-U", {"koi8-ru", "koi8-u"}},
    {Kind::Legacy, "MACINTOSH", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
    {Kind::Legacy, "CP874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
    {Kind::Legacy, "CP1250", {"cp1250", "windows-1250", "x-cp1250"}},
    {Kind::Legacy, "CP1251", {"cp1251", "windows-1251", "x-cp1251"}},
    {Kind::Legacy,
     "CP1252",
     {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100", "iso8859-1",
      "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii", "windows-1252", "x-cp1252"}},
    {Kind::Legacy, "CP1253", {"cp1253", "windows-1253", "x-cp1253"}},
    {Kind::Legacy,
     "CP1254",
     {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9", "iso_8859-9:1989",
      "l5", "latin5", "windows-1254", "x-cp1254"}},
    {Kind::Legacy, "CP1255", {"cp1255", "windows-1255", "x-cp1255"}},
    {Kind::Legacy, "CP1256", {"cp1256", "windows-1256", "x-cp1256"}},
    {Kind::Legacy, "CP1257", {"cp1257", "windows-1257", "x-cp1257"}},
    {Kind::Legacy, "CP1258", {"cp1258", "windows-1258", "x-cp1258"}},
    {Kind::Legacy, "MAC-CYRILLIC", {"x-mac-cyrillic", "x-mac-ukrainian"}},
    {Kind::Legacy,
     "GB18030",
     {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58", "x-gbk",
      "gb18030"}},
    {Kind::Legacy, "BIG5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
    {Kind::Legacy, "EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
    {Kind::Legacy, "ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
    {Kind::Legacy,
     "CP932",
     {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"}},
    {Kind::Legacy,
     "CP949",
     {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601",
      "ksc_5601", "windows-949"}},
    {Kind::Replacement,
     nullptr,
     {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"}},
    {Kind::Utf16Be, nullptr, {"unicodefffe", "utf-16be"}},
    {Kind::Utf16Le, nullptr, {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
    {Kind::UserDefined, nullptr, {"x-user-defined"}},
}};

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

// Labels match whole, after trimming and lowering: " Latin1 " becomes "latin1" and finds the
// CP1252 row. An empty or unknown label gives nullptr, which decode_text treats as UTF-8.
const Encoding* encoding_for_label(std::string_view label) {
  const std::string key = ascii_lowered(trim_ascii(label));
  for (const Encoding& encoding : kEncodings)
    for (std::string_view candidate : encoding.labels)
      if (candidate == key) return &encoding;
  return nullptr;
}

std::string decode_utf16(std::string_view in, bool little_endian) {
  std::string out;
  out.reserve(in.size());
  // Reads two bytes, so the caller must have checked that i + 1 is in range. The casts to unsigned
  // char stop bytes from 0x80 up from being sign-extended into the other half. Little-endian 3D D8
  // gives 0xD83D.
  auto unit_at = [&](size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(in[i]);
    const auto b = static_cast<unsigned char>(in[i + 1]);
    return static_cast<char16_t>(little_endian ? (a | (b << 8)) : ((a << 8) | b));
  };
  size_t i = 0;
  while (i + 1 < in.size()) {
    const char16_t unit = unit_at(i);
    i += 2;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < in.size()) {
        const char16_t next = unit_at(i);
        // The second unit is consumed only when it completes the pair. Otherwise `i` stays on it,
        // so after the U+FFFD for the lone high surrogate it is decoded in its own right.
        if (next >= 0xDC00 && next <= 0xDFFF) {
          i += 2;
          // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(next) - 0xDC00));
          continue;
        }
      }
      out.append(kReplacement);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out.append(kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  // A high surrogate followed by one stray byte therefore yields two U+FFFD, one from the loop and
  // one from here.
  if (i < in.size()) out.append(kReplacement);  // an odd trailing byte
  return out;
}

std::string decode_user_defined(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up move to the private use area, 0x80 to U+F780 and 0xFF to U+F7FF, so each
    // byte can still be recovered from the text.
    append_utf8(out, b < 0x80 ? char32_t(b) : char32_t(0xF780 + b - 0x80));
  }
  return out;
}

// Owns one iconv descriptor. Copying is deleted because two owners would close the same descriptor
// twice.
class IconvHandle {
 public:
  explicit IconvHandle(const char* from) : m_cd(iconv_open("UTF-8", from)) {}
  ~IconvHandle() {
    if (valid()) iconv_close(m_cd);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  // iconv_open reports failure as (iconv_t)-1, not as null, so a null test would miss it.
  bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return m_cd; }

 private:
  iconv_t m_cd;
};

std::string decode_legacy(std::string_view in, const char* iconv_name) {
  IconvHandle cd(iconv_name);
  // When the system's iconv lacks this converter, the body is read as UTF-8 instead of being
  // reported as an error.
  if (!cd.valid()) return utf8_lossy(in);
  // Capturing `cd` by reference works because convert_with finishes all its calls before it
  // returns, while the handle is still open.
  return convert_with(in, [&cd](char** src, size_t* src_left, char** dst, size_t* dst_left) {
    return iconv(cd.get(), src, src_left, dst, dst_left);
  });
}

}  // namespace

// Runs in two phases: `step` consumes the input until it succeeds, then is called with null input
// to flush the converter's state. Each pass starts with an empty buffer, so a long body is
// converted in chunks of up to 16384 output bytes.
std::string convert_with(std::string_view in, const ConversionStep& step) {
  std::string out;
  std::array<char, 16384> buffer;
  char* src = const_cast<char*>(in.data());  // iconv's signature; the input is not written
  size_t src_left = in.size();
  bool flushing = false;
  for (;;) {
    char* dst = buffer.data();
    size_t dst_left = buffer.size();
    const char* const src_before = src;
    const size_t result = flushing ? step(nullptr, nullptr, &dst, &dst_left) : step(&src, &src_left, &dst, &dst_left);
    // Saved at once, because the append below may allocate and change errno.
    const int error = errno;
    // Comes before the result is examined: a call that fails may already have written good text
    // ahead of the bad bytes, and that text must precede the U+FFFD.
    out.append(buffer.data(), buffer.size() - dst_left);
    if (result != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;  // emit what a stateful encoding still holds
      continue;
    }
    if (error == E2BIG) {
      // A converter that answers this without consuming or producing
      // anything would be called for ever.
      if (src != src_before || dst_left != buffer.size()) continue;
      // While flushing, the input has already been dealt with, so there is no remainder to mark.
      if (!flushing) out.append(kReplacement);
      break;
    }
    if (flushing) break;
    out.append(kReplacement);
    // iconv leaves `src` at the start of the invalid sequence. Skipping a single byte lets
    // decoding resume at the next one, so a long bad sequence may produce several U+FFFD.
    if (error == EILSEQ) {
      ++src;
      --src_left;
    } else {  // EINVAL: the input ends inside a sequence
      // Drops the unfinished tail. The next call then has nothing to read and succeeds, which
      // leads into the flush.
      src_left = 0;
    }
  }
  return out;
}

// Walks the parameters from one ';' to the next, with `i` on the separator at the top of each
// round. The media type before the first ';' is never looked at.
std::string charset_parameter(std::string_view content_type) {
  const std::string_view ct = content_type;
  const size_t n = ct.size();
  size_t i = ct.find(';');
  while (i != std::string_view::npos) {
    ++i;
    size_t name_end = i;
    while (name_end < n && ct[name_end] != '=' && ct[name_end] != ';') ++name_end;
    if (name_end >= n) return {};
    // A piece without '=' is no parameter; the scan moves on to the next one.
    if (ct[name_end] == ';') {
      i = name_end;
      continue;
    }
    const std::string name = ascii_lowered(trim_ascii(ct.substr(i, name_end - i)));
    size_t j = name_end + 1;
    while (j < n && is_ascii_space(ct[j])) ++j;
    std::string value;
    if (j < n && ct[j] == '"') {
      // Inside quotes a ';' is part of the value and a backslash takes the next character
      // literally, so x="a;b" does not split. A missing closing quote ends the value at the end of
      // the header.
      for (++j; j < n && ct[j] != '"'; ++j) {
        if (ct[j] == '\\' && j + 1 < n) ++j;
        value.push_back(ct[j]);
      }
      // Searching from the closing quote ignores anything between it and the next ';'.
      i = ct.find(';', j);
    } else {
      i = ct.find(';', j);
      value = std::string(trim_ascii(ct.substr(j, i == std::string_view::npos ? std::string_view::npos : i - j)));
    }
    // The first charset wins, even when its value is empty or unknown; later ones are not read.
    if (name == "charset") return value;
  }
  return {};
}

std::string decode_text(std::string_view bytes, std::string_view content_type) {
  // The marks are tested before the header, so a body starting with FF FE is read as UTF-16LE even
  // under charset=utf-8. The mark itself is cut off and does not reach the output.
  if (bytes.starts_with("\xEF\xBB\xBF")) return utf8_lossy(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), true);
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), false);

  const Encoding* encoding = encoding_for_label(charset_parameter(content_type));
  const Kind kind = encoding ? encoding->kind : Kind::Utf8;
  switch (kind) {
    case Kind::Utf8:
      return utf8_lossy(bytes);
    case Kind::Utf16Le:
      return decode_utf16(bytes, true);
    case Kind::Utf16Be:
      return decode_utf16(bytes, false);
    case Kind::Replacement:
      return bytes.empty() ? std::string() : std::string(kReplacement);
    case Kind::UserDefined:
      return decode_user_defined(bytes);
    case Kind::Legacy:
      // `encoding` cannot be null here: without a table row the kind is Utf8.
      return decode_legacy(bytes, encoding->iconv_name);
  }
  return utf8_lossy(bytes);
}

}  // namespace vantel::platform
