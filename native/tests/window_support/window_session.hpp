// Linux only: Xvfb and a recording xdg-open.
#pragma once
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/scratch_dir.hpp"
#include "window_support/xvfb_server.hpp"

namespace vantel::test {

// Hang guard for anything a window test waits for; sized for a loaded
// two-core machine, never asserted on.
inline constexpr std::chrono::seconds kWindowGuard{120};

// One program under test with a private Xvfb, a scratch home and a fake
// xdg-open on PATH that records the addresses it is asked to open.
class WindowSession {
 public:
  explicit WindowSession(std::vector<std::string> argv);

  const XvfbServer& xvfb() const { return m_xvfb; }
  ChildProcess& child() { return *m_child; }
  // Addresses handed to xdg-open so far.
  std::vector<std::string> opened_addresses() const;
  // Standard output and error, for failure messages.
  std::string output() const;
  // What the page reported ("REPORT {name, value}" lines), by name.
  std::map<std::string, nlohmann::json> reports() const;
  bool wait_for_report(const std::string& name);

 private:
  ScratchDir m_dir{"vantel-window"};
  XvfbServer m_xvfb;
  std::unique_ptr<ChildProcess> m_child;
};

}  // namespace vantel::test
