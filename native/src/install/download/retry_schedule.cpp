/*
 * Sorts request faults three ways: whether to try again, which failure kind to report and which
 * reason to give for the retry. It also words the log line of a retry and sits out the pause while
 * publishing a countdown. The sorters read the same cause but group it differently, so a new cause
 * has to be placed in each of them.
 */
#include "install/download/retry_schedule.hpp"

#include <ctime>

#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {
using Cause = platform::HttpError::Cause;

std::string pause_text(std::chrono::milliseconds pause) {
  // 3000 ms read as "3 秒", while 1500 ms stay "1500 毫秒", so nothing is rounded away.
  if (pause.count() % 1000 == 0) return std::to_string(pause.count() / 1000) + " 秒";
  return std::to_string(pause.count()) + " 毫秒";
}
}  // namespace

bool is_transient(const platform::HttpError& error) {
  // There is no default label, so a compiler that warns about unhandled enum values points out a
  // cause added later.
  switch (error.cause) {
    case Cause::Refused:
    case Cause::Unreachable:
    case Cause::Unresolved:
    case Cause::ConnectTimeout:
    case Cause::TotalTimeout:
    case Cause::Stalled:
    case Cause::Broken:
    case Cause::ProxyUnreachable:
      return error.stage != platform::HttpError::Stage::Aborted;
    // Waiting mends none of these: a certificate, a sign-in, a refused redirect.
    case Cause::Certificate:
    case Cause::ProxySignIn:
    case Cause::Redirect:
    case Cause::Tls:
    case Cause::BadAddress:
    case Cause::Other:
      break;
  }
  return false;
}

// The whole 5xx range counts, 501 included.
bool is_transient_status(int status) { return status == 408 || status == 429 || (status >= 500 && status <= 599); }

FailureKind failure_kind_of(const platform::HttpError& error) {
  switch (error.cause) {
    case Cause::Unresolved:
    case Cause::Unreachable:
    case Cause::ConnectTimeout:
      return FailureKind::Network;
    // The host was reached: whatever went wrong after that is on its side.
    case Cause::Refused:
    case Cause::TotalTimeout:
    case Cause::Stalled:
    case Cause::Broken:
    case Cause::Tls:
    case Cause::Redirect:
      return FailureKind::Server;
    case Cause::Certificate:
      return FailureKind::SecureConnection;
    case Cause::ProxyUnreachable:
      return FailureKind::Proxy;
    case Cause::ProxySignIn:
      return FailureKind::ProxySignIn;
    case Cause::BadAddress:
    case Cause::Other:
      break;
  }
  return FailureKind::Other;
}

RetryReason retry_reason_of(const platform::HttpError& error) {
  switch (error.cause) {
    case Cause::Unresolved:
      return RetryReason::NameLookup;
    case Cause::Stalled:
    case Cause::Broken:
      return RetryReason::Break;
    // Unlike in the two functions above, a new cause lands here without a compiler warning.
    default:
      return RetryReason::Other;
  }
}

std::optional<std::chrono::seconds> retry_after_of(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  // The wall clock is needed because Retry-After may be a date as well as a number of seconds.
  return platform::retry_after_delay(*value, std::time(nullptr));
}

std::string retry_line(std::string_view what, const RetryWait& wait, std::chrono::milliseconds pause, bool resumes,
                       std::string_view cause) {
  std::string line(what);
  line += "重试: 第 " + std::to_string(wait.attempt) + "/" + std::to_string(wait.max_attempts) + " 次尝试, " +
          pause_text(pause) + "后开始";
  if (resumes) line += ", 从第 " + std::to_string(wait.resume_from) + " 字节继续";
  line += ", 原因: ";
  // The cause may quote a reply; its line feeds would split the log line.
  line += platform::escape_controls(cause);
  return line;
}

void wait_for_next_attempt(std::chrono::milliseconds pause, RetryWait wait, InstallState& state,
                           platform::Clock& clock) {
  // The end is fixed once, so time spent publishing or oversleeping does not lengthen the pause.
  const auto due = clock.now() + pause;
  // No count shown below can equal -1, so the first pass publishes its value.
  wait.seconds_left = -1;
  for (;;) {
    const auto left = due - clock.now();
    if (left <= left.zero()) break;
    // Whole seconds, rounded up: "1" until the very end.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(left);
    // With 2500 ms left, 3 is shown and the sleep is 2500 - 2000 = 500 ms; then 2 is shown for a
    // full second. Waking early repeats the loop without publishing the same count twice.
    if (seconds.count() != wait.seconds_left) {
      wait.seconds_left = seconds.count();
      state.set_retry_wait(wait);
    }
    // Sleep until the count changes (or the pause ends).
    clock.sleep_for(left - (seconds - std::chrono::seconds(1)));
  }
  // Reached also for a pause of zero, which shows no countdown at all.
  state.set_retry_wait(std::nullopt);
}

}  // namespace vantel::install
