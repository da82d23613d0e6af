#include "platform/retry.hpp"

#include <algorithm>

namespace vantel::platform {

std::chrono::milliseconds RetryPolicy::pause_before(int next, std::optional<std::chrono::seconds> retry_after,
                                                    std::chrono::milliseconds longest) const {
  auto pause = first_pause;
  if (growth == PauseGrowth::Linear) {
    pause *= std::max(next - 1, 1);
  } else {
    // Bounded before it could overflow, whatever the attempt.
    for (int attempt = 3; attempt <= next && (longest.count() == 0 || pause < longest); ++attempt) pause *= 2;
  }
  if (longest.count() > 0) pause = std::min(pause, longest);
  if (retry_after && *retry_after <= longest_retry_after)
    pause = std::max<std::chrono::milliseconds>(pause, *retry_after);
  return pause;
}

namespace {

// Attempt `next` at `from` and those whose whole pause fits before `end`
// after it, each taking no time.
int attempts_that_fit(const RetryPolicy& policy, int next, Instant from, Instant end) {
  int fit = next;
  for (Instant at = from;; ++fit) {
    const auto pause = policy.pause_before(fit + 1, std::nullopt, policy.longest_pause);
    if (pause.count() <= 0 || at + pause >= end) return fit;
    at += pause;
  }
}

}  // namespace

void run_with_retries(
    const RetryPolicy& policy, Clock& clock,
    const std::function<AttemptVerdict(int number, std::optional<std::chrono::milliseconds> left)>& attempt,
    const std::function<bool(const RetryPause& pause)>& wait) {
  const bool has_deadline = policy.deadline.count() > 0;
  const Instant deadline = clock.now() + policy.deadline;
  Instant last_headway = clock.now();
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
    if (verdict.headway) last_headway = verdict.headway_at.value_or(clock.now());
    const bool riding_out = verdict.outlasts && policy.outage.count() > 0;
    if ((!riding_out && in_a_row >= policy.attempts) || (policy.most_attempts > 0 && number >= policy.most_attempts))
      return;
    RetryPause pause{in_a_row + 1, policy.pause_before(in_a_row + 1, verdict.retry_after), policy.attempts};
    if (riding_out) {
      const Instant outage_end = last_headway + policy.outage;
      const Instant now = clock.now();
      if (now >= outage_end) return;
      // The last attempt comes at the end of the outage, not before it.
      pause.length = std::min(policy.pause_before(in_a_row + 1, verdict.retry_after, policy.longest_pause),
                              std::chrono::ceil<std::chrono::milliseconds>(outage_end - now));
      // The attempt at the end of the outage counts too, unless this one is it.
      const bool last = now + pause.length >= outage_end;
      pause.out_of = last ? pause.next : attempts_that_fit(policy, pause.next, now + pause.length, outage_end) + 1;
      pause.out_of = std::max(pause.out_of, policy.attempts);
    }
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
