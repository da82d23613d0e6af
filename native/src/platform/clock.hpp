#pragma once
#include <chrono>
#include <memory>

namespace vantel::platform {

using Instant = std::chrono::steady_clock::time_point;

// Time as the code that measures or waits sees it: handed to whoever needs it,
// so that a test can give its own. Any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic; every elapsed-time measurement reads it.
  virtual Instant now() = 0;
  // Blocks the calling thread for `span` on this clock.
  virtual void sleep_for(std::chrono::steady_clock::duration span) = 0;
  // The calendar time, for what is dated (a report's time stamp), never for
  // measuring: it may jump.
  virtual std::chrono::system_clock::time_point wall_now() { return std::chrono::system_clock::now(); }
};

// The steady clock and real sleeps; one for the process, never destroyed.
std::shared_ptr<Clock> real_clock();

// Whole seconds from `since` to `until`, fractions dropped, never negative.
long long whole_seconds_between(Instant since, Instant until);

}  // namespace vantel::platform
