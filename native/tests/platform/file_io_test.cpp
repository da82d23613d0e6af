/*
 * Checks the chunked reader and the buffered writer on real files in a scratch directory. The
 * reader has to hand over exactly the bytes asked for, leave the descriptor's offset alone, and
 * report both a range past the end and the callback's own error. The writer is watched from
 * outside by reading the file back between writes, which shows when bytes leave the buffer.
 */
#include "platform/file_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::platform {
namespace {

// Bytes whose every 64 KiB chunk differs, so a chunk handed twice or skipped shows.
std::string numbered_bytes(std::size_t size) {
  std::string bytes;
  // The last number may overshoot and is cut: for size 5 the loop builds "0,1,2," and the resize
  // leaves "0,1,2".
  for (std::size_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i) + ',';
  bytes.resize(size);
  return bytes;
}

TEST(ForEachChunk, HandsExactlyTheRangeAndStopsAtTheFirstError) {
  const test::ScratchDir dir("vantel-file-io");
  const std::string bytes = numbered_bytes(200'000);
  test::write_bytes(dir / "file", bytes);
  UniqueFd fd(::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0);
  struct Case {
    const char* name;
    std::uint64_t from, to;
  };
  // The second range is 139,000 bytes, more than two chunks of 65,536, so it takes at least three.
  const Case cases[] = {
      {"whole file", 0, bytes.size()},
      {"across chunk boundaries", 1000, 140'000},
      {"empty range", 5, 5},
      {"last byte", bytes.size() - 1, bytes.size()},
  };
  for (const auto& c : cases) {
    std::string seen;
    auto read = for_each_chunk(fd.get(), c.from, c.to, [&](std::string_view chunk) -> Result<void> {
      seen.append(chunk);
      return {};
    });
    ASSERT_TRUE(read) << "case: " << c.name << ": " << read.error();
    EXPECT_EQ(seen, bytes.substr(c.from, c.to - c.from)) << "case: " << c.name;
  }
  EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 0) << "the descriptor's offset moved";

  // One byte more than the file holds: reaching its end early is an error, not a short success.
  auto past_end = for_each_chunk(fd.get(), 0, bytes.size() + 1, [](std::string_view) -> Result<void> { return {}; });
  ASSERT_FALSE(past_end);
  EXPECT_EQ(past_end.error(), os_error_text(EIO));

  int calls = 0;
  auto stopped = for_each_chunk(fd.get(), 0, bytes.size(), [&](std::string_view) -> Result<void> {
    ++calls;
    return fail("no room");
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "no room");
  EXPECT_EQ(calls, 1);
}

TEST(BufferedWriter, WritesOnceEnoughWaitsAndTheRestOnFlush) {
  const test::ScratchDir dir("vantel-file-io");
  UniqueFd fd(::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  ASSERT_GE(fd.get(), 0);
  BufferedWriter out(fd.get());
  const std::string line(1000, 'x');
  std::string written;
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(out.write(line + "\n"));
    written += line + "\n";
  }
  EXPECT_EQ(test::read_file(dir / "out"), "") << "60 KB written before 64 KiB waited";
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(out.write(line + "\n"));
    written += line + "\n";
  }
  // 65 lines are 65,065 bytes, still under 65,536; the 66th makes 66,066 and all of it goes out.
  // The last four lines wait for the flush.
  EXPECT_EQ(test::read_file(dir / "out"), written.substr(0, 66 * 1001)) << "64 KiB waited but nothing went out";
  ASSERT_TRUE(out.write("tail"));
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(test::read_file(dir / "out"), written + "tail");
}

}  // namespace
}  // namespace vantel::platform
