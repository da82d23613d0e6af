#include "platform/retry.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/fake_clock.hpp"

namespace vantel::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Both growth rules, and a Retry-After that asks for a longer pause than the
// rule gives only where the policy honours one that long.
TEST(RetryPolicy, PauseGrowsByItsRuleAndHonoursOnlyAShortEnoughRetryAfter) {
  const RetryPolicy doubling{.attempts = 5, .first_pause = milliseconds(1000), .longest_retry_after = seconds(30)};
  const RetryPolicy linear{.attempts = 3, .first_pause = milliseconds(500), .growth = PauseGrowth::Linear};
  struct Case {
    const char* name;
    const RetryPolicy& policy;
    int next;
    std::optional<seconds> retry_after;
    milliseconds pause;
  };
  const Case cases[] = {
      {"doubling, second attempt", doubling, 2, std::nullopt, milliseconds(1000)},
      {"doubling, third attempt", doubling, 3, std::nullopt, milliseconds(2000)},
      {"doubling, fifth attempt", doubling, 5, std::nullopt, milliseconds(8000)},
      {"doubling, a longer Retry-After", doubling, 2, seconds(5), milliseconds(5000)},
      {"doubling, a shorter Retry-After", doubling, 4, seconds(3), milliseconds(4000)},
      {"doubling, a Retry-After too long", doubling, 2, seconds(31), milliseconds(1000)},
      {"linear, second attempt", linear, 2, std::nullopt, milliseconds(500)},
      {"linear, third attempt", linear, 3, std::nullopt, milliseconds(1000)},
      {"linear, fourth attempt", linear, 4, std::nullopt, milliseconds(1500)},
      {"linear honours no Retry-After", linear, 2, seconds(1), milliseconds(500)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.policy.pause_before(c.next, c.retry_after), c.pause) << "case: " << c.name;
}

// What the loop did, on a fake clock: each attempt's number and time left,
// each pause.
struct Trace {
  std::vector<int> attempts;
  std::vector<std::optional<milliseconds>> left;
  std::vector<std::pair<int, milliseconds>> pauses;
  milliseconds elapsed{0};
};

// Runs the loop over `verdicts` in turn (the last one repeats); every attempt
// takes `attempt_takes` on the clock.
Trace run(const RetryPolicy& policy, const std::vector<AttemptVerdict>& verdicts,
          milliseconds attempt_takes = milliseconds(0), bool told_waits = true, int stop_at_pause = 0) {
  test::FakeClock clock;
  const Instant start = clock.now();
  Trace trace;
  const auto attempt = [&](int number, std::optional<milliseconds> left) {
    trace.attempts.push_back(number);
    trace.left.push_back(left);
    clock.advance(attempt_takes);
    return verdicts[std::min<std::size_t>(static_cast<std::size_t>(number) - 1, verdicts.size() - 1)];
  };
  const auto wait = [&](const RetryPause& pause) {
    trace.pauses.emplace_back(pause.next, pause.length);
    clock.sleep_for(pause.length);
    return static_cast<int>(trace.pauses.size()) != stop_at_pause;
  };
  if (told_waits)
    run_with_retries(policy, clock, attempt, wait);
  else
    run_with_retries(policy, clock, attempt);
  trace.elapsed = std::chrono::duration_cast<milliseconds>(clock.now() - start);
  return trace;
}

TEST(RunWithRetries, StopsAtTheFirstSettledAttemptOrOnceThePolicyIsUsedUp) {
  const AttemptVerdict again{.again = true};
  const AttemptVerdict settled{};
  const AttemptVerdict headway{.again = true, .headway = true};
  const RetryPolicy three{.attempts = 3, .first_pause = milliseconds(100)};
  RetryPolicy bounded = three;
  bounded.most_attempts = 5;

  struct Case {
    const char* name;
    RetryPolicy policy;
    std::vector<AttemptVerdict> verdicts;
    int stop_at_pause;
    std::vector<int> attempts;
    std::vector<std::pair<int, milliseconds>> pauses;
  };
  const std::vector<Case> cases = {
      {"settled at once", three, {settled}, 0, {1}, {}},
      {"settled on the second", three, {again, settled}, 0, {1, 2}, {{2, milliseconds(100)}}},
      {"used up", three, {again}, 0, {1, 2, 3}, {{2, milliseconds(100)}, {3, milliseconds(200)}}},
      {"a single attempt", {.attempts = 1}, {again}, 0, {1}, {}},
      // Headway starts the count in a row over: the next attempt is the first
      // of a new row, and the pause shrinks again.
      {"headway in between",
       three,
       {again, headway, again, again},
       0,
       {1, 2, 3, 4, 5},
       {{2, milliseconds(100)}, {1, milliseconds(100)}, {2, milliseconds(100)}, {3, milliseconds(200)}}},
      {"headway every time, up to the most in all",
       bounded,
       {headway},
       0,
       {1, 2, 3, 4, 5},
       {{1, milliseconds(100)}, {1, milliseconds(100)}, {1, milliseconds(100)}, {1, milliseconds(100)}}},
      {"the wait ends it", three, {again}, 1, {1}, {{2, milliseconds(100)}}},
  };
  for (const Case& c : cases) {
    const Trace trace = run(c.policy, c.verdicts, milliseconds(0), true, c.stop_at_pause);
    EXPECT_EQ(trace.attempts, c.attempts) << "case: " << c.name;
    EXPECT_EQ(trace.pauses, c.pauses) << "case: " << c.name;
    for (const auto& left : trace.left) EXPECT_FALSE(left) << "case: " << c.name << ": no deadline, no time left";
  }
}

TEST(RunWithRetries, WithoutAWaitTheClockSleepsThePauses) {
  const RetryPolicy linear{.attempts = 3, .first_pause = milliseconds(500), .growth = PauseGrowth::Linear};
  const Trace trace = run(linear, {{.again = true}}, milliseconds(0), false);
  EXPECT_EQ(trace.attempts, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(trace.elapsed, milliseconds(1500));
}

// Each attempt learns the time left; no attempt starts that would have none
// left after its pause.
TEST(RunWithRetries, EndsByTheDeadlineAndTellsEachAttemptTheTimeLeft) {
  const RetryPolicy policy{.attempts = 5, .first_pause = milliseconds(1000), .deadline = milliseconds(10'000)};
  const Trace trace = run(policy, {{.again = true}}, milliseconds(2000));
  // 0 s: attempt 1 (to 2 s), pause 1 s; 3 s: attempt 2 (to 5 s), pause 2 s;
  // 7 s: attempt 3 (to 9 s); a pause of 4 s would reach past 10 s.
  EXPECT_EQ(trace.attempts, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(trace.left,
            (std::vector<std::optional<milliseconds>>{milliseconds(10'000), milliseconds(7'000), milliseconds(3'000)}));
  EXPECT_EQ(trace.pauses,
            (std::vector<std::pair<int, milliseconds>>{{2, milliseconds(1000)}, {3, milliseconds(2000)}}));
  EXPECT_EQ(trace.elapsed, milliseconds(9'000));
}

// Riding out a break: once an attempt says the request can go on where it
// stopped, the attempts in a row no longer end the loop; the pauses grow to
// their bound, the last attempt comes as the outage ends, and the count shown
// never falls behind the attempt. Without the word, the old rule holds.
TEST(RunWithRetries, RidesOutABreakUntilTheOutageHasPassedSinceTheLastHeadway) {
  const RetryPolicy policy{.attempts = 5,
                           .most_attempts = 100,
                           .first_pause = milliseconds(1000),
                           .outage = std::chrono::minutes(5),
                           .longest_pause = seconds(30)};
  const AttemptVerdict outlasts{.again = true, .outlasts = true};
  const AttemptVerdict headway{.again = true, .headway = true, .outlasts = true};
  struct Case {
    const char* name;
    std::vector<AttemptVerdict> verdicts;
    milliseconds attempt_takes;
    milliseconds at_least, at_most;  // on the clock, when the loop gave up
  };
  const Case cases[] = {
      {"no bytes, no riding out", {{.again = true}}, milliseconds(0), milliseconds(15'000), milliseconds(15'000)},
      {"break after headway", {headway, outlasts}, milliseconds(0), std::chrono::minutes(5), std::chrono::minutes(5)},
      // The last headway came at the end of the first attempt.
      {"slow attempts",
       {headway, outlasts},
       milliseconds(15'000),
       std::chrono::minutes(5) + milliseconds(15'000),
       std::chrono::minutes(5) + milliseconds(30'000)},
  };
  for (const Case& c : cases) {
    const Trace trace = run(policy, c.verdicts, c.attempt_takes);
    EXPECT_GE(trace.elapsed, c.at_least) << "case: " << c.name;
    EXPECT_LE(trace.elapsed, c.at_most) << "case: " << c.name;
    for (const auto& [next, pause] : trace.pauses) EXPECT_LE(pause, seconds(30)) << "case: " << c.name;
  }
  // The doubling never overflows, however many attempts come.
  EXPECT_EQ(policy.pause_before(99, std::nullopt, policy.longest_pause), seconds(30));
  EXPECT_GT(policy.pause_before(40), seconds(30));
}

// While a break is ridden out, the pause tells how many attempts are still to
// come at most, and the count shown reaches its end with the last one.
TEST(RunWithRetries, TheCountWhileRidingOutEndsWithTheLastAttempt) {
  const RetryPolicy policy{.attempts = 5,
                           .first_pause = milliseconds(1000),
                           .outage = std::chrono::minutes(5),
                           .longest_pause = seconds(30)};
  test::FakeClock clock;
  std::vector<RetryPause> pauses;
  run_with_retries(
      policy, clock,
      [&](int number, std::optional<milliseconds>) {
        return AttemptVerdict{.again = true, .headway = number == 1, .outlasts = true};
      },
      [&](const RetryPause& pause) {
        pauses.push_back(pause);
        clock.sleep_for(pause.length);
        return true;
      });
  ASSERT_FALSE(pauses.empty());
  for (const RetryPause& pause : pauses) EXPECT_LE(pause.next, pause.out_of) << "attempt " << pause.next;
  EXPECT_EQ(pauses.back().next, pauses.back().out_of);
}

}  // namespace
}  // namespace vantel::platform
