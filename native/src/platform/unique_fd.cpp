/*
 * Closes descriptors in two ways: reset drops any close error, while close gives up ownership
 * first and reports failure.
 */
#include "platform/unique_fd.hpp"

#include <cerrno>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace vantel::platform {

void UniqueFd::reset(int fd) {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
}

Result<void> UniqueFd::close() {
  int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 && errno != EINTR) return fail(last_os_error_text());
  return {};
}

}  // namespace vantel::platform
