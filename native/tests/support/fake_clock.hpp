#pragma once
#include <atomic>
#include <chrono>
#include <functional>

#include "platform/clock.hpp"

namespace vantel::test {

// A clock that moves only when told: advance() moves it on, and a sleep
// takes no real time but moves it on by the span slept. Any thread.
class FakeClock final : public platform::Clock {
 public:
  struct RealTime {};

  // Stands still at `start` until advanced.
  explicit FakeClock(platform::Instant start = std::chrono::steady_clock::now());
  // Follows the real clock, plus whatever advance() and the sleeps added.
  explicit FakeClock(RealTime);
  // Reads `now`, plus whatever advance() and the sleeps added.
  explicit FakeClock(std::function<platform::Instant()> now);

  void advance(std::chrono::steady_clock::duration by) { m_offset += by.count(); }
  platform::Instant now() override;
  void sleep_for(std::chrono::steady_clock::duration span) override { advance(span); }
  // The real calendar time plus whatever advance() and the sleeps added.
  std::chrono::system_clock::time_point wall_now() override {
    return std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                  std::chrono::steady_clock::duration(m_offset.load()));
  }

 private:
  std::function<platform::Instant()> m_base;
  std::atomic<std::chrono::steady_clock::rep> m_offset{0};
};

}  // namespace vantel::test
