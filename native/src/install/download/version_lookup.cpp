/*
 * Asks the version endpoint for the package's address and tries again while the fault may pass.
 * lookup_download_url() builds the request address and runs the attempts; ask_once() turns each
 * transport error, proxy sign-in or unreadable reply into one AttemptOutcome, which decides about
 * the next attempt. read_version_response() checks the JSON. extract_version_from_url() stands
 * apart and works on an address's text alone.
 */
#include "install/download/version_lookup.hpp"

#include <algorithm>
#include <chrono>

#include "install/download/retry_schedule.hpp"
#include "platform/json_read.hpp"
#include "platform/log.hpp"
#include "platform/retry.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {
// The last parameter is left open; the channel is appended as its value.
constexpr std::string_view kEndpointPath = "/api/new-version?version=0.0.1&platform=darwin&campaignName=";
constexpr std::size_t kMaxLoggedReply = 2 * 1024;
constexpr std::size_t kMaxQuotedReplyInError = 1024;
// The reader's description may quote a token of the reply.
constexpr std::size_t kMaxQuotedReaderError = 256;

// Compares plain characters, so neither the locale nor a negative char matters, as they would with
// std::isdigit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One request to the endpoint: the address, or the error and whether another
// attempt may mend it.
struct AttemptOutcome {
  // The other fields matter only when this holds an error.
  FlowResult<std::string> address;
  bool transient = false;
  std::optional<std::chrono::seconds> retry_after;
  RetryReason reason = RetryReason::Other;
};

AttemptOutcome ask_once(platform::HttpClient& client, const std::string& address,
                        const platform::HttpTimeouts& limits) {
  auto response = client.get_text(address, limits, {"Accept: application/json"}, kMaxReplyBytes);
  if (!response) {
    const auto& error = response.error();
    std::string text = error.stage == platform::HttpError::Stage::Request
                           ? "请求版本接口失败: " + error.description
                           : "读取版本接口响应失败: " + error.description;
    return {flow_fail(std::move(text), failure_kind_of(error)), is_transient(error), std::nullopt,
            retry_reason_of(error)};
  }
  // A proxy's sign-in page is never read as the reply.
  if (response->status == 407)
    return {flow_fail("请求版本接口失败: " + platform::status_line(response->status), FailureKind::ProxySignIn), false,
            std::nullopt};
  const std::string& body = response->text;
  // Cut first, then escaped, so the limit counts bytes of the reply and the logged text may come
  // out longer.
  platform::log_line("响应体内容: " + platform::escape_controls(platform::quote_at_most(body, kMaxLoggedReply)));

  // The body is read whatever the status, 407 aside. The status counts only when reading fails: an
  // HTML page with a 503 is tried again, one with a 404 is not.
  auto data = read_version_response(body);
  if (!data) {
    // The text travels on into the fail report; it carries only a taste of the reply.
    return {flow_fail("解析版本接口响应失败: " + platform::quote_at_most(data.error(), kMaxQuotedReaderError) +
                          ", body=" + platform::quote_at_most(body, kMaxQuotedReplyInError),
                      FailureKind::Server),
            is_transient_status(response->status), retry_after_of(response->retry_after)};
  }
  platform::log_line("实际下载地址: " + platform::escape_controls(platform::quote_at_most(*data, kMaxLoggedReply)));
  // The move comes after the log line above, which still needs the text.
  return {std::move(*data), false, std::nullopt};
}

}  // namespace

FlowResult<std::string> lookup_download_url(platform::HttpClient& client, std::string_view api_base,
                                            std::string_view channel, const NetworkLimits& limits, InstallState& state,
                                            platform::Clock& clock) {
  // The parts are joined as they stand, and the endpoint path brings its own leading slash, so the
  // base should end without one.
  std::string address(api_base);
  address += kEndpointPath;
  address += channel;
  const platform::RetryPolicy& policy = limits.lookup_retry;

  // Declared outside the lambdas because the attempt fills it, the pause handler reads its error
  // and the return hands it out. That return reads it without a test, so the policy must allow at
  // least one attempt.
  std::optional<AttemptOutcome> outcome;
  platform::run_with_retries(
      policy, clock,
      [&](int, std::optional<std::chrono::milliseconds> left) {
        platform::HttpTimeouts timeouts{limits.connect, limits.lookup_total, std::chrono::milliseconds(0)};
        // No attempt may outlast the time that remains: with 5 s left, a total limit of 30 s
        // becomes 5 s and a connect limit of 3 s stays.
        if (left) {
          timeouts.connect = std::min(timeouts.connect, *left);
          timeouts.total = std::min(timeouts.total, *left);
        }
        outcome = ask_once(client, address, timeouts);
        return platform::AttemptVerdict{.again = !outcome->address && outcome->transient,
                                        .retry_after = outcome->retry_after};
      },
      [&](const platform::RetryPause& pause) {
        // Reading the error relies on a pause following only a verdict of `again`, which requires
        // that the address is missing.
        const FlowError& error = outcome->address.error();
        // wait_for_next_attempt() fills in the countdown itself, and there is no byte to resume
        // from in this request.
        const RetryWait wait{pause.next, policy.attempts, 0, 0, error.failure.kind, outcome->reason};
        platform::log_line(retry_line("版本接口", wait, pause.length, false, error.text));
        wait_for_next_attempt(pause.length, wait, state, clock);
        return true;
      });
  // The outcome of the last attempt, be it the address or its error; earlier errors are found only
  // in the log.
  return std::move(outcome->address);
}

Result<std::string> read_version_response(std::string_view body) {
  auto value = platform::parse_json_strict(body);
  if (!value) return fail(std::move(value.error()));
  auto record = platform::JsonRecord::open(*value, "VersionResponse", {"success", "data"});
  if (!record) return fail(std::move(record.error()));
  // `success` must be a boolean; its value does not matter.
  if (auto success = record->boolean("success"); !success) return fail(std::move(success.error()));
  return record->string("data");
}

std::optional<std::string> extract_version_from_url(std::string_view url) {
  const size_t slash = url.rfind('/');
  // Only the part after the last slash is searched, so digits in the host or in a directory such
  // as /v2/ are passed over.
  const std::string_view segment = slash == std::string_view::npos ? url : url.substr(slash + 1);
  size_t start = 0;
  while (start < segment.size() && !is_digit(segment[start])) ++start;
  // No digit in the last part, as when the address ends in a slash.
  if (start == segment.size()) return std::nullopt;
  size_t end = start;
  while (end < segment.size() && (is_digit(segment[end]) || segment[end] == '.')) ++end;
  // The first run of digits and dots: "app-1.4.2-mac.zip" gives "1.4.2".
  return std::string(segment.substr(start, end - start));
}

}  // namespace vantel::install
