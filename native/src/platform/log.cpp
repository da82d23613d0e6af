#include "platform/log.hpp"

#include <cerrno>
#include <mutex>
#include <string>
#include <unistd.h>

namespace vantel::platform {

void log_line(std::string_view text) {
  static std::mutex mutex;
  // Reused per thread: the download logs every chunk, and one write keeps the
  // line whole.
  thread_local std::string line;
  line.assign(text);
  line.push_back('\n');
  std::lock_guard lock(mutex);
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(STDOUT_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to report a broken standard output
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
}

}  // namespace vantel::platform
