#include "platform/url_normalize.hpp"

namespace vantel::platform {
namespace {

// "%" is in neither set, so existing escapes are not encoded twice. A single quote is encoded here
// but not in a path.
bool in_query_set(unsigned char c) {
  return c < 0x21 || c > 0x7E || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
}

bool in_path_set(unsigned char c) {
  return c < 0x21 || c > 0x7E || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
         c == '}';
}

void append_encoded(std::string& out, std::string_view part, bool (*must_encode)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : part) {
    const auto c = static_cast<unsigned char>(ch);
    if (must_encode(c)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
}

}  // namespace

std::string normalize_url(std::string_view url) {
  auto c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && c0_or_space(url.back())) url.remove_suffix(1);

  std::string cleaned;
  cleaned.reserve(url.size());
  for (char c : url)
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);

  std::string_view rest = cleaned;
  rest = rest.substr(0, rest.find('#'));
  const size_t question = rest.find('?');
  const std::string_view before_query = rest.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);

  // Scheme and authority are left to the client's own parser.
  size_t path_start = before_query.size();
  // Without "://" path_start stays at the end and nothing before the "?" is encoded; the same
  // happens when no "/" follows the host.
  const size_t scheme_end = before_query.find("://");
  if (scheme_end != std::string_view::npos)
    path_start = std::min(before_query.find('/', scheme_end + 3), before_query.size());

  std::string out;
  out.reserve(cleaned.size() + 16);
  out.append(before_query.substr(0, path_start));
  append_encoded(out, before_query.substr(path_start), in_path_set);
  // Tests the position, not the text, so an address ending in a bare "?" keeps it.
  if (question != std::string_view::npos) {
    out.push_back('?');
    append_encoded(out, query, in_query_set);
  }
  return out;
}

// The result points into the caller's text and must not outlive it.
std::string_view url_query(std::string_view url) {
  url = url.substr(0, url.find('#'));
  const size_t question = url.find('?');
  return question == std::string_view::npos ? std::string_view() : url.substr(question + 1);
}

std::string without_url_queries(std::string text, std::string_view query) {
  // An empty query would match everywhere and erase nothing, so the loop would never end.
  if (!query.empty()) {
    for (size_t at = text.find(query); at != std::string::npos; at = text.find(query, at)) text.erase(at, query.size());
  }
  auto ends_word = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'' || c == '"' || c == '<' || c == '>';
  };
  std::string out;
  out.reserve(text.size());
  size_t word_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (ends_word(c)) word_start = i + 1;
    const bool starts_query = c == '?' || c == '#';
    if (starts_query && std::string_view(text).substr(word_start, i - word_start).find('/') != std::string_view::npos) {
      while (i + 1 < text.size() && !ends_word(text[i + 1])) ++i;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace vantel::platform
