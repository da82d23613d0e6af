#pragma once
#include <chrono>
#include <functional>

namespace vantel {

// Work that the process exit gives a bounded moment to finish once the last
// window is gone: report tasks, and the flow's closing line after it closed the
// window. The user waits for none of it; the window is already gone.
class ExitHold {
 public:
  ExitHold();
  ~ExitHold();
  ExitHold(const ExitHold&) = delete;
  ExitHold& operator=(const ExitHold&) = delete;
};

// Held from just before a step that changes the user's system (a copy into
// /Applications, the privileged installer) until that step and its clean-up
// are done. The exit waits for these first, without the reports' short grace:
// a copy cut off half way would leave /Applications without the application.
class SystemChangeHold {
 public:
  SystemChangeHold();
  ~SystemChangeHold();
  SystemChangeHold(const SystemChangeHold&) = delete;
  SystemChangeHold& operator=(const SystemChangeHold&) = delete;
};

// Starts `report` on a detached thread of its own, holding the exit while it runs.
void spawn_report_task(std::function<void()> report);

// The window has been asked to close: the process is about to end. A flow that
// fails from here on (its window gone under it) is not a failed installation;
// the cancel report speaks for it.
void note_window_closing();
bool window_closing();

// Waits until no hold is left or `limit` has passed; true when none is left.
bool wait_for_exit_holds(std::chrono::milliseconds limit);
bool wait_for_system_changes(std::chrono::milliseconds limit);

}  // namespace vantel
