#pragma once
#include <chrono>
#include <functional>
#include <optional>

#include "platform/clock.hpp"

namespace vantel::platform {

// How the pause between attempts grows: Doubling gives first_pause × 1, × 2,
// × 4, …; Linear gives first_pause × 1, × 2, × 3, ….
enum class PauseGrowth { Doubling, Linear };

// How a request is tried again.
struct RetryPolicy {
  // Attempts in all (at least 1); for a request whose attempts can make
  // headway (a download that adds bytes), attempts in a row without any.
  int attempts = 1;
  // Attempts in all, however many made headway; 0: no bound beyond `attempts`.
  int most_attempts = 0;
  // The pause before the second attempt.
  std::chrono::milliseconds first_pause{0};
  PauseGrowth growth = PauseGrowth::Doubling;
  // The attempts and the pauses between them all end by this long after the
  // first attempt began; 0: no deadline.
  std::chrono::milliseconds deadline{0};
  // A Retry-After up to this long is honoured when it asks for a longer
  // pause; a longer one is not. 0: none is honoured.
  std::chrono::milliseconds longest_retry_after{0};
  // Riding out a break: while the attempts say they can go on where they
  // stopped (AttemptVerdict::outlasts), `attempts` in a row do not end the
  // loop; it goes on until `outage` has passed since the last headway, the
  // pauses growing up to `longest_pause` (0: no bound). 0: never.
  std::chrono::milliseconds outage{0};
  std::chrono::milliseconds longest_pause{0};

  // The pause before attempt `next` (2 or later) of those counted, its growth
  // bounded by `longest` when that is not 0.
  std::chrono::milliseconds pause_before(int next, std::optional<std::chrono::seconds> retry_after = std::nullopt,
                                         std::chrono::milliseconds longest = std::chrono::milliseconds(0)) const;
};

// How an attempt ended, as far as the loop is concerned.
struct AttemptVerdict {
  bool again = false;    // failed with a fault another attempt may mend
  bool headway = false;  // made headway: the attempts in a row start over
  std::optional<std::chrono::seconds> retry_after;
  // The request can go on where it stopped, so a long break is worth riding out.
  bool outlasts = false;
  // With headway: when the last of it came (the last byte); unset: the end of the attempt.
  std::optional<Instant> headway_at;
};

// The pause ahead of the next attempt.
struct RetryPause {
  int next = 0;  // the attempt that follows, counted as `attempts` counts
  std::chrono::milliseconds length{0};
  // Attempts counted so far and those still to come at most: `attempts`, or
  // while riding out a break those that fit before its end if each took no time.
  int out_of = 0;
};

// The one retry loop: makes attempts until one ends without `again`, the
// policy's attempts are used up, or the pause would reach the deadline (or,
// riding out a break, the end of the outage).
// `attempt` gets its number (counting them all from 1) and the time to the
// deadline (at least 1 ms; nullopt without one); what the request came to is
// the caller's, kept by its attempt. Between two attempts `wait` waits out
// the pause and may tell it, false ending the loop; unset, `clock` sleeps.
void run_with_retries(
    const RetryPolicy& policy, Clock& clock,
    const std::function<AttemptVerdict(int number, std::optional<std::chrono::milliseconds> left)>& attempt,
    const std::function<bool(const RetryPause& pause)>& wait = {});

}  // namespace vantel::platform
