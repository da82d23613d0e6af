#include "install/exit_holds.hpp"

#include <condition_variable>
#include <mutex>

#include "platform/tasks.hpp"

namespace vantel::install {

struct ExitHolds::Shared {
  std::mutex mutex;
  std::condition_variable released;
  int count = 0;
};

ExitHolds::ExitHolds() : m_shared(std::make_shared<Shared>()) {}

bool ExitHolds::wait(std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_shared->mutex);
  return m_shared->released.wait_for(lock, limit, [&] { return m_shared->count == 0; });
}

ExitHold::ExitHold(const ExitHolds& holds) : m_shared(holds.m_shared) {
  std::lock_guard lock(m_shared->mutex);
  ++m_shared->count;
}

ExitHold::~ExitHold() {
  std::lock_guard lock(m_shared->mutex);
  if (--m_shared->count == 0) m_shared->released.notify_all();
}

void spawn_report_task(const ExitHolds& holds, std::function<void()> report) {
  // The hold is taken before the thread starts, so an exit right after the
  // spawn still waits for it.
  auto hold = std::make_shared<ExitHold>(holds);
  platform::spawn_detached([report = std::move(report), hold = std::move(hold)]() mutable {
    report();
    hold.reset();
  });
}

}  // namespace vantel::install
