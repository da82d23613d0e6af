/*
 * Cuts a range of a file into lines, reading it in chunks with pread. `next` takes pieces from the
 * buffer until it meets a line feed or the range ends, and calls `fill` only once the buffer is
 * used up. The position in the buffer and the file offset advance together, so `fill` can read on
 * from that offset.
 */
#include "tracking/queue_line_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace vantel::tracking {
namespace {
constexpr std::size_t kChunk = 64 * 1024;
}  // namespace

Result<bool> QueueLineReader::fill() {
  m_buffer.clear();
  m_pos = 0;
  if (m_offset >= m_limit) return false;
  m_buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, m_limit - m_offset)));
  for (;;) {
    const ssize_t got = ::pread(m_fd, m_buffer.data(), m_buffer.size(), static_cast<off_t>(m_offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      m_buffer.clear();
      return fail(platform::last_os_error_text());
    }
    m_buffer.resize(static_cast<std::size_t>(got));
    if (got == 0) m_limit = m_offset;  // the file is shorter than the caller thought
    return got > 0;
  }
}

Result<bool> QueueLineReader::next(QueueLine& line) {
  line = QueueLine{};
  line.begin = m_offset;
  std::size_t length = 0;  // content bytes, CR included
  bool any = false;
  bool ends_in_cr = false;
  for (;;) {
    if (m_pos == m_buffer.size()) {
      auto more = fill();
      if (!more) return fail(more.error());
      if (!*more) break;
    }
    const std::string_view rest = std::string_view(m_buffer).substr(m_pos);
    const std::size_t feed = rest.find('\n');
    const std::string_view piece = rest.substr(0, feed);
    any = true;
    // One byte beyond the limit is kept, so that a CR before the LF is not
    // mistaken for a line that is too long.
    if (line.text.size() <= kMaxQueueLine) line.text.append(piece.substr(0, kMaxQueueLine + 1 - line.text.size()));
    length += piece.size();
    // An empty piece leaves the flag alone: when a chunk ends in CR and the next starts with LF,
    // the pair still counts as one ending.
    if (!piece.empty()) ends_in_cr = piece.back() == '\r';
    const std::size_t used = feed == std::string_view::npos ? piece.size() : feed + 1;
    m_pos += used;
    m_offset += used;
    if (feed != std::string_view::npos) {
      line.had_lf = true;
      break;
    }
  }
  if (!any) return false;
  if (line.had_lf && ends_in_cr) {
    line.had_cr = true;
    --length;
    // With 65536 content bytes before CR LF, `text` holds 65537 and `length` is now 65536, so the
    // CR goes. In a longer line the CR was never stored, and nothing is popped.
    if (line.text.size() == length + 1) line.text.pop_back();
  }
  if (length > kMaxQueueLine) {
    line.too_long = true;
    line.text.resize(kMaxQueueLine);
  }
  line.end = m_offset;
  return true;
}

}  // namespace vantel::tracking
