/*
 * Reads a steady clock that can be swapped behind one mutex, and measures whole elapsed seconds
 * from it.
 */
#include "platform/clock.hpp"

#include <mutex>

namespace vantel::platform {
namespace {
std::mutex g_clock_mutex;
std::function<Instant()> g_clock;
}  // namespace

Instant monotonic_now() {
  // Held while a replacement clock runs, so that function must not call back into this clock: the
  // mutex is not recursive.
  std::lock_guard lock(g_clock_mutex);
  return g_clock ? g_clock() : std::chrono::steady_clock::now();
}

void set_monotonic_clock(std::function<Instant()> clock) {
  std::lock_guard lock(g_clock_mutex);
  g_clock = std::move(clock);
}

long long whole_seconds_since(Instant since) {
  auto elapsed = monotonic_now() - since;
  if (elapsed.count() < 0) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
}

}  // namespace vantel::platform
