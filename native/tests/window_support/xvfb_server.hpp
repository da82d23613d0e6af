#pragma once
#include <string>
#include <sys/types.h>

namespace vantel::test {

// A private X server (Xvfb) on a display number it picks itself (-displayfd),
// so tests running side by side never share one. Stopped on destruction, and
// also when the test process dies.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N"; empty when the server did not come up (see error()).
  const std::string& display() const { return m_display; }
  const std::string& error() const { return m_error; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
  std::string m_error;
};

}  // namespace vantel::test
