// The pending queue file read a line at a time from disk, against the same
// text split in memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

#include "fuzz_check.hpp"
#include "tracking/pending_queue.hpp"
#include "tracking/queue_line_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantel::tracking;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::FILE* file = std::tmpfile();
  VANTEL_FUZZ_CHECK(file != nullptr);
  VANTEL_FUZZ_CHECK(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  VANTEL_FUZZ_CHECK(std::fflush(file) == 0);

  // Every line as split_queue_lines gives it, cut to kMaxQueueLine and marked
  // when longer, its offsets covering the text without gaps.
  const auto expected = split_queue_lines(text);
  QueueLineReader reader(::fileno(file), 0, text.size());
  QueueLine line;
  std::size_t index = 0;
  std::uint64_t at = 0;
  for (;;) {
    auto more = reader.next(line);
    VANTEL_FUZZ_CHECK(more.has_value());
    if (!*more) break;
    VANTEL_FUZZ_CHECK(index < expected.size());
    const std::string_view want = expected[index++];
    VANTEL_FUZZ_CHECK(line.too_long == (want.size() > kMaxQueueLine));
    VANTEL_FUZZ_CHECK(line.text == want.substr(0, kMaxQueueLine));
    VANTEL_FUZZ_CHECK(line.begin == at);
    VANTEL_FUZZ_CHECK(line.end == at + want.size() + (line.had_cr ? 1 : 0) + (line.had_lf ? 1 : 0));
    at = line.end;
  }
  VANTEL_FUZZ_CHECK(index == expected.size());
  VANTEL_FUZZ_CHECK(at == text.size());
  std::fclose(file);
  return 0;
}
