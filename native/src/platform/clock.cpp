#include "platform/clock.hpp"

#include <thread>

namespace vantel::platform {
namespace {

class SteadyClock final : public Clock {
 public:
  Instant now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::steady_clock::duration span) override { std::this_thread::sleep_for(span); }
};

}  // namespace

std::shared_ptr<Clock> real_clock() {
  // Never destroyed: detached tasks may still read it while the process ends.
  static auto* const clock = new std::shared_ptr<Clock>(std::make_shared<SteadyClock>());
  return *clock;
}

long long whole_seconds_between(Instant since, Instant until) {
  const auto elapsed = until - since;
  if (elapsed.count() < 0) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
}

}  // namespace vantel::platform
