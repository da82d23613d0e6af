#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vantel::test {

// What a window manager would read from a program's top-level window.
struct X11WindowFacts {
  unsigned long id = 0;
  int width = 0;
  int height = 0;
  std::optional<std::pair<int, int>> min_size;  // from WM_NORMAL_HINTS
  std::optional<std::pair<int, int>> max_size;
  std::string title;                            // _NET_WM_NAME, else WM_NAME
  std::vector<std::pair<int, int>> icon_sizes;  // from _NET_WM_ICON
};

// A connection to one X display (the test's Xvfb).
class X11Probe {
 public:
  explicit X11Probe(const std::string& display);
  ~X11Probe();
  X11Probe(const X11Probe&) = delete;
  X11Probe& operator=(const X11Probe&) = delete;

  bool connected() const { return m_display != nullptr; }
  // Polls for a mapped top-level window whose _NET_WM_PID is `pid`; the guard
  // only stops a hang.
  std::optional<X11WindowFacts> wait_for_window(pid_t pid, std::chrono::seconds guard);
  // Asks the window to close as a window manager's close button does
  // (WM_PROTOCOLS / WM_DELETE_WINDOW).
  void request_close(unsigned long window);
  // The colour of one pixel of the window's contents, as "r,g,b".
  std::string pixel(unsigned long window, int x, int y);

 private:
  std::optional<X11WindowFacts> find_window(pid_t pid);
  void* m_display = nullptr;
};

}  // namespace vantel::test
