#include "tracking/rejected_lines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io.hpp"
#include "platform/unique_fd.hpp"
#include "tracking/state_file.hpp"

namespace vantel::tracking {

void RejectedLines::add(std::string line) {
  m_bytes += line.size() + 1;
  m_lines.push_back(std::move(line));
  // A line that exceeds the cap by itself evicts everything, itself included, and leaves m_bytes
  // at 0.
  while (m_bytes > kMaxRejectedBytes && !m_lines.empty()) {
    m_bytes -= m_lines.front().size() + 1;
    m_lines.pop_front();
  }
}

void RejectedLines::append_to(const std::filesystem::path& file, const std::filesystem::path& temp) const {
  if (m_lines.empty()) return;
  std::string added;
  added.reserve(m_bytes);
  for (const auto& line : m_lines) {
    added += line;
    added += '\n';
  }

  auto opened = open_state_file(file, O_RDWR | O_CREAT | O_APPEND);
  if (!opened) return;
  platform::UniqueFd fd = std::move(*opened);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return;
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size + added.size() <= kMaxRejectedBytes) {
    (void)platform::write_all(fd.get(), added);
    return;
  }
  // Keep the newest whole entries of the old content that still fit.
  const std::size_t keep = kMaxRejectedBytes - added.size();
  std::string tail(std::min(keep, size), '\0');
  const off_t from = static_cast<off_t>(size - tail.size());
  if (::pread(fd.get(), tail.data(), tail.size(), from) != static_cast<ssize_t>(tail.size())) tail.clear();
  if (from > 0) {
    const auto feed = tail.find('\n');
    tail.erase(0, feed == std::string::npos ? tail.size() : feed + 1);
  }
  (void)replace_state_file(file, temp, tail + added);
}

}  // namespace vantel::tracking
