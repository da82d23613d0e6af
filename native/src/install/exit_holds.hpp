#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace vantel::install {

// Work that the process exit gives a bounded moment to finish once the last
// window is gone: report tasks, and the flow's closing line after it closed the
// window. The user waits for none of it; the window is already gone. A handle:
// copies share the same holds, which live as long as any copy or hold.
class ExitHolds {
 public:
  ExitHolds();
  // Waits until no hold is left or `limit` has passed; true when none is left.
  bool wait(std::chrono::milliseconds limit) const;

 private:
  friend class ExitHold;
  struct Shared;
  std::shared_ptr<Shared> m_shared;
};

// Holds the exit for as long as it lives. A step that changes the user's
// system (a copy into /Applications, the privileged installer) holds it from
// just before the step until the step and its clean-up are done.
class ExitHold {
 public:
  explicit ExitHold(const ExitHolds& holds);
  ~ExitHold();
  ExitHold(const ExitHold&) = delete;
  ExitHold& operator=(const ExitHold&) = delete;

 private:
  std::shared_ptr<ExitHolds::Shared> m_shared;
};

// Starts `report` on a detached thread of its own, holding the exit while it runs.
void spawn_report_task(const ExitHolds& holds, std::function<void()> report);

}  // namespace vantel::install
