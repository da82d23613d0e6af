#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/result.hpp"

namespace vantel::tracking {

// The longest queue line that is read as a payload; a longer one is set aside.
inline constexpr std::size_t kMaxQueueLine = 64 * 1024;

struct QueueLine {
  std::string text;         // without its ending (LF, or CR LF); at most kMaxQueueLine bytes of it
  bool too_long = false;    // the line ran past kMaxQueueLine; `text` holds its start
  bool had_cr = false;      // it ended in CR LF
  bool had_lf = false;      // false only for a last line without a line feed
  std::uint64_t begin = 0;  // file offset of its first byte
  std::uint64_t end = 0;    // file offset just after its ending
};

// Reads the lines of an open queue file one at a time from `begin` up to
// `limit`, never holding more than one line (capped) and one buffer in memory.
// Uses pread, so the descriptor's offset is left alone. Same line rule as
// split_queue_lines.
class QueueLineReader {
 public:
  QueueLineReader(int fd, std::uint64_t begin, std::uint64_t limit) : m_fd(fd), m_offset(begin), m_limit(limit) {}

  // The next line into `line`; false at the end. Errors are the OS description.
  Result<bool> next(QueueLine& line);

 private:
  Result<bool> fill();

  int m_fd;
  std::uint64_t m_offset;  // file offset of m_buffer[m_pos]
  std::uint64_t m_limit;
  std::string m_buffer;
  std::size_t m_pos = 0;
};

}  // namespace vantel::tracking
