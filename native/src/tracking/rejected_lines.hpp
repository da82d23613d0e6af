#pragma once
#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>

namespace vantel::tracking {

// The most that the file of set-aside queue lines holds; older entries give way.
inline constexpr std::size_t kMaxRejectedBytes = 1024 * 1024;

// Queue lines set aside while the queue is read, oldest first. Only the newest
// that fit in kMaxRejectedBytes are held, so a flood of them costs no more.
class RejectedLines {
 public:
  // `line` is already capped by the reader.
  void add(std::string line);
  bool empty() const { return m_lines.empty(); }

  // Appends the lines to `file`, one per line, keeping the file within
  // kMaxRejectedBytes by dropping its oldest entries. Best effort: the file is
  // only there to be looked at, so failures are ignored.
  void append_to(const std::filesystem::path& file, const std::filesystem::path& temp) const;

 private:
  std::deque<std::string> m_lines;
  std::size_t m_bytes = 0;  // the lines with their line feeds
};

}  // namespace vantel::tracking
