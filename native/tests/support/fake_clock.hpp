#pragma once
#include <atomic>
#include <chrono>
#include <functional>

#include "platform/clock.hpp"

namespace vantel::test {

// Stands in for the monotonic clock while the object lives; the real clock
// comes back when it goes. advance() may be called from any thread.
class FakeClock {
 public:
  struct RealTime {};

  // Stands still at `start` until advanced.
  explicit FakeClock(platform::Instant start = platform::monotonic_now());
  // Follows the real clock, plus whatever advance() added.
  explicit FakeClock(RealTime);
  // Reads `now`, plus whatever advance() added.
  explicit FakeClock(std::function<platform::Instant()> now);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void advance(std::chrono::steady_clock::duration by) { m_offset += by.count(); }
  platform::Instant now() const;

 private:
  std::function<platform::Instant()> m_base;
  std::atomic<std::chrono::steady_clock::rep> m_offset{0};
};

}  // namespace vantel::test
