#include "platform/retry.hpp"

#include <algorithm>

namespace vantel::platform {

std::chrono::milliseconds RetryPolicy::pause_before(int next, std::optional<std::chrono::seconds> retry_after) const {
  auto pause = first_pause;
  if (growth == PauseGrowth::Linear) {
    pause *= std::max(next - 1, 1);
  } else {
    for (int attempt = 3; attempt <= next; ++attempt) pause *= 2;
  }
  if (retry_after && *retry_after <= longest_retry_after)
    pause = std::max<std::chrono::milliseconds>(pause, *retry_after);
  return pause;
}

void run_with_retries(
    const RetryPolicy& policy, Clock& clock,
    const std::function<AttemptVerdict(int number, std::optional<std::chrono::milliseconds> left)>& attempt,
    const std::function<bool(const RetryPause& pause)>& wait) {
  const bool has_deadline = policy.deadline.count() > 0;
  const Instant deadline = clock.now() + policy.deadline;
  int in_a_row = 0;
  for (int number = 1;; ++number) {
    std::optional<std::chrono::milliseconds> left;
    // Each request ends by the deadline at the latest.
    if (has_deadline)
      left =
          std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.now()), std::chrono::milliseconds(1));
    const AttemptVerdict verdict = attempt(number, left);
    if (!verdict.again) return;
    in_a_row = verdict.headway ? 0 : in_a_row + 1;
    if (in_a_row >= policy.attempts || (policy.most_attempts > 0 && number >= policy.most_attempts)) return;
    const RetryPause pause{in_a_row + 1, policy.pause_before(in_a_row + 1, verdict.retry_after)};
    // No attempt would have any time left after the pause.
    if (has_deadline && clock.now() + pause.length >= deadline) return;
    if (wait) {
      if (!wait(pause)) return;
    } else {
      clock.sleep_for(pause.length);
    }
  }
}

}  // namespace vantel::platform
