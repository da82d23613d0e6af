/*
 * Turns the text of an XML property list into a tree of PlistValue nodes in one forward pass.
 * Reader holds the document as a view plus one position that its methods advance: read_tag
 * consumes a tag, and read_value decides by the tag's name whether to recurse into a container or
 * take character data through read_text. An opening tag is therefore already consumed when
 * read_value starts, and a value that succeeds has consumed its own closing tag. The first fault
 * ends the read, so a partial tree is never returned.
 */
#include "platform/plist_read.hpp"

#include <charconv>

#include "platform/utf8.hpp"

namespace vantel::platform {
namespace {

// Bounds the recursion of read_value, so that deep nesting ends in an error instead of using up
// the stack. The root value is level 1 and scalars count too: a string inside 64 nested arrays
// would be level 65 and is refused.
constexpr int kMaxDepth = 64;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

struct Tag {
  // A view into the document text, valid only as long as that text.
  std::string_view name;
  bool closing = false;
  bool empty = false;  // <name/>
};

class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}

  Result<PlistValue> document() {
    if (auto skipped = skip_prolog(); !skipped) return fail(skipped.error());
    auto plist = read_tag();
    if (!plist) return fail(plist.error());
    if (plist->name != "plist" || plist->closing || plist->empty) return fail("expected <plist>");
    skip_space();
    auto open = read_tag();
    if (!open) return fail(open.error());
    auto value = read_value(*open, 1);
    if (!value) return value;
    skip_space();
    auto close = read_tag();
    if (!close) return fail(close.error());
    if (close->name != "plist" || !close->closing) return fail("expected </plist>");
    if (auto skipped = skip_prolog(); !skipped) return fail(skipped.error());
    if (m_pos != m_text.size()) return fail("text after </plist>");
    return value;
  }

 private:
  // m_pos never passes the end of the text, so substr cannot throw; at the end it yields an empty
  // view and no markup matches.
  bool at(std::string_view prefix) const { return m_text.substr(m_pos).starts_with(prefix); }

  void skip_space() {
    while (m_pos < m_text.size() && is_space(m_text[m_pos])) ++m_pos;
  }

  Result<void> skip_past(std::string_view end) {
    const size_t found = m_text.find(end, m_pos);
    if (found == std::string_view::npos) return fail("unterminated markup");
    m_pos = found + end.size();
    return {};
  }

  // White space, the XML declaration, the document type and comments.
  Result<void> skip_prolog() {
    for (;;) {
      skip_space();
      Result<void> skipped;
      if (at("<?")) {
        skipped = skip_past("?>");
      } else if (at("<!--")) {
        skipped = skip_past("-->");
      } else if (at("<!DOCTYPE")) {
        skipped = skip_past(">");
      } else {
        return {};
      }
      if (!skipped) return skipped;
    }
  }

  // Reports no error itself: at an unterminated comment the position stays on its "<!--", and the
  // read_tag that follows in read_value fails there.
  void skip_comments() {
    for (;;) {
      skip_space();
      if (!at("<!--")) return;
      if (!skip_past("-->")) return;
    }
  }

  Result<Tag> read_tag() {
    if (!at("<")) return fail("expected an element");
    ++m_pos;
    Tag tag;
    if (at("/")) {
      tag.closing = true;
      ++m_pos;
    }
    const size_t start = m_pos;
    while (m_pos < m_text.size() && is_name_char(m_text[m_pos])) ++m_pos;
    tag.name = m_text.substr(start, m_pos - start);
    if (tag.name.empty()) return fail("expected an element name");
    // Attributes are passed over and not kept. Tracking the open quote keeps a '>' inside an
    // attribute value from ending the tag.
    char quote = 0;
    for (; m_pos < m_text.size(); ++m_pos) {
      const char c = m_text[m_pos];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        if (tag.closing) return fail("attribute in a closing tag");
        quote = c;
      } else if (c == '>') {
        tag.empty = m_text[m_pos - 1] == '/';
        ++m_pos;
        if (tag.closing && tag.empty) return fail("malformed closing tag");
        return tag;
      }
    }
    return fail("unterminated tag");
  }

  // Character data up to the closing tag of `name`, with references resolved.
  Result<std::string> read_text(std::string_view name) {
    std::string text;
    while (m_pos < m_text.size() && m_text[m_pos] != '<') {
      const char c = m_text[m_pos];
      if (c != '&') {
        text += c;
        ++m_pos;
        continue;
      }
      const size_t end = m_text.find(';', m_pos);
      // Keeps a stray '&' from pairing with a distant ';'. Up to 11 characters may stand between
      // the two; &#x10FFFF; needs 8.
      if (end == std::string_view::npos || end - m_pos > 12) return fail("malformed reference");
      const std::string_view entity = m_text.substr(m_pos + 1, end - m_pos - 1);
      m_pos = end + 1;
      if (entity == "amp") {
        text += '&';
      } else if (entity == "lt") {
        text += '<';
      } else if (entity == "gt") {
        text += '>';
      } else if (entity == "quot") {
        text += '"';
      } else if (entity == "apos") {
        text += '\'';
      } else if (entity.starts_with('#') && entity.size() > 1) {
        const bool hex = entity[1] == 'x';
        const std::string_view digits = entity.substr(hex ? 2 : 1);
        unsigned long code = 0;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // from_chars stops at the first character that is not a digit, so the whole of `digits`
        // must be used up: &#x41; gives 65, 'A', while &#4z; is refused. Zero, surrogates and
        // values above the Unicode range are refused before anything is appended.
        if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || code == 0 ||
            code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
          return fail("malformed character reference");
        }
        append_utf8(text, static_cast<char32_t>(code));
      } else {
        return fail("unknown entity");
      }
    }
    // The loop stops at any '<', so a child element or a comment inside the text ends in an error
    // here.
    auto close = read_tag();
    if (!close) return fail(close.error());
    if (!close->closing || close->name != name) return fail("unexpected element inside <" + std::string(name) + ">");
    return text;
  }

  Result<PlistValue> read_value(const Tag& open, int depth) {
    if (open.closing) return fail("unexpected </" + std::string(open.name) + ">");
    if (depth > kMaxDepth) return fail("nested too deeply");
    PlistValue value;
    if (open.name == "dict" || open.name == "array") {
      const bool dict = open.name == "dict";
      value.kind = dict ? PlistValue::Kind::dict : PlistValue::Kind::array;
      if (open.empty) return value;
      for (;;) {
        skip_comments();
        auto tag = read_tag();
        if (!tag) return fail(tag.error());
        if (tag->closing) {
          if (tag->name != open.name) return fail("mismatched </" + std::string(tag->name) + ">");
          return value;
        }
        if (dict) {
          if (tag->name != "key") return fail("expected <key> in <dict>");
          std::string key;
          if (!tag->empty) {
            auto text = read_text("key");
            if (!text) return fail(text.error());
            key = std::move(*text);
          }
          skip_comments();
          tag = read_tag();
          if (!tag) return fail(tag.error());
          // keys[i] belongs to values[i], so each key pushed must be followed by exactly one
          // value; if reading that value fails, the whole dict is dropped.
          value.keys.push_back(std::move(key));
        }
        // A key without a value brings the closing </dict> here, which read_value refuses.
        auto item = read_value(*tag, depth + 1);
        if (!item) return item;
        value.values.push_back(std::move(*item));
      }
    }
    if (open.name == "true" || open.name == "false") {
      value.text = open.name;
      if (open.empty) return value;
      // The long form <true></true> is accepted too, but not even white space may stand between
      // the tags.
      auto close = read_tag();
      if (!close) return fail(close.error());
      if (!close->closing || close->name != open.name) return fail("<" + std::string(open.name) + "> must be empty");
      return value;
    }
    if (open.name == "string" || open.name == "integer" || open.name == "real" || open.name == "date" ||
        open.name == "data") {
      value.kind = open.name == "string" ? PlistValue::Kind::string : PlistValue::Kind::other;
      if (open.empty) return value;
      auto text = read_text(open.name);
      if (!text) return fail(text.error());
      value.text = std::move(*text);
      return value;
    }
    return fail("unknown element <" + std::string(open.name) + ">");
  }

  std::string_view m_text;
  size_t m_pos = 0;
};

}  // namespace

const PlistValue* PlistValue::member(std::string_view key) const {
  if (kind != Kind::dict) return nullptr;
  for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    if (keys[i] == key) return &values[i];
  }
  return nullptr;
}

// An empty <string/> gives a pointer to empty text, not nullptr. With a repeated key only the
// first member counts, even if a later one is the string.
const std::string* PlistValue::string_member(std::string_view key) const {
  const PlistValue* found = member(key);
  return found != nullptr && found->kind == Kind::string ? &found->text : nullptr;
}

Result<PlistValue> read_xml_plist(std::string_view document) { return Reader(document).document(); }

}  // namespace vantel::platform
