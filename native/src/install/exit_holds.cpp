#include "install/exit_holds.hpp"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/tasks.hpp"

namespace vantel {
namespace {

struct Holds {
  std::mutex mutex;
  std::condition_variable released;
  int count = 0;
};

std::atomic<bool> g_window_closing{false};

// Never destroyed: detached threads may still touch them while the process exits.
Holds& holds() {
  static auto* instance = new Holds;
  return *instance;
}
Holds& system_changes() {
  static auto* instance = new Holds;
  return *instance;
}

void take(Holds& h) {
  std::lock_guard lock(h.mutex);
  ++h.count;
}

void release(Holds& h) {
  std::lock_guard lock(h.mutex);
  if (--h.count == 0) h.released.notify_all();
}

bool wait_for_none(Holds& h, std::chrono::milliseconds limit) {
  std::unique_lock lock(h.mutex);
  return h.released.wait_for(lock, limit, [&] { return h.count == 0; });
}

}  // namespace

ExitHold::ExitHold() { take(holds()); }
ExitHold::~ExitHold() { release(holds()); }

SystemChangeHold::SystemChangeHold() { take(system_changes()); }
SystemChangeHold::~SystemChangeHold() { release(system_changes()); }

void spawn_report_task(std::function<void()> report) {
  // The hold is taken before the thread starts, so an exit right after the
  // spawn still waits for it.
  auto hold = std::make_shared<ExitHold>();
  platform::spawn_detached([report = std::move(report), hold = std::move(hold)]() mutable {
    report();
    hold.reset();
  });
}

void note_window_closing() { g_window_closing = true; }

bool window_closing() { return g_window_closing; }

bool wait_for_exit_holds(std::chrono::milliseconds limit) { return wait_for_none(holds(), limit); }

bool wait_for_system_changes(std::chrono::milliseconds limit) { return wait_for_none(system_changes(), limit); }

}  // namespace vantel
