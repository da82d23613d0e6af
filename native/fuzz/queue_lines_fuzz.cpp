// The text of the pending queue file, split into lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "tracking/pending_queue.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = vantel::tracking::split_queue_lines(text);

  // The lines are the text in order: each ends where a line feed (with one
  // carriage return before it dropped) or the text ends, and nothing is lost.
  size_t at = 0;
  for (std::string_view line : lines) {
    VANTEL_FUZZ_CHECK(line.data() == text.data() + at);
    VANTEL_FUZZ_CHECK(line.find('\n') == std::string_view::npos);
    at += line.size();
    if (at == text.size()) break;
    if (text[at] == '\r') ++at;
    VANTEL_FUZZ_CHECK(at < text.size() && text[at] == '\n');
    ++at;
  }
  VANTEL_FUZZ_CHECK(at == text.size());
  size_t feeds = 0;
  for (char c : text) feeds += c == '\n';
  VANTEL_FUZZ_CHECK(lines.size() == feeds + (!text.empty() && !text.ends_with('\n') ? 1 : 0));
  return 0;
}
