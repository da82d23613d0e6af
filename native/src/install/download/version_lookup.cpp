#include "install/download/version_lookup.hpp"

#include <algorithm>
#include <chrono>

#include "install/download/retry_schedule.hpp"
#include "platform/json_read.hpp"
#include "platform/log.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {
constexpr std::string_view kEndpointPath = "/api/new-version?version=0.0.1&platform=darwin&campaignName=";
constexpr std::size_t kMaxLoggedReply = 2 * 1024;
constexpr std::size_t kMaxQuotedReplyInError = 1024;
// The reader's description may quote a token of the reply.
constexpr std::size_t kMaxQuotedReaderError = 256;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One request to the endpoint: the address, or the error and whether another
// attempt may mend it.
struct AttemptOutcome {
  FlowResult<std::string> address;
  bool transient = false;
  std::optional<std::chrono::seconds> retry_after;
};

AttemptOutcome ask_once(platform::HttpClient& client, const std::string& address) {
  auto response = client.get_text(address, {"Accept: application/json"}, kMaxReplyBytes);
  if (!response) {
    const auto& error = response.error();
    std::string text = error.stage == platform::HttpError::Stage::Request
                           ? "请求版本接口失败: " + error.description
                           : "读取版本接口响应失败: " + error.description;
    return {flow_fail(std::move(text), failure_kind_of(error)), is_transient(error), std::nullopt};
  }
  const std::string& body = response->text;
  platform::log_line("响应体内容: " + platform::escape_controls(platform::quote_at_most(body, kMaxLoggedReply)));

  auto data = read_version_response(body);
  if (!data) {
    // The text travels on into the fail report; it carries only a taste of the reply.
    return {flow_fail("解析版本接口响应失败: " + platform::quote_at_most(data.error(), kMaxQuotedReaderError) +
                          ", body=" + platform::quote_at_most(body, kMaxQuotedReplyInError),
                      FailureKind::Server),
            is_transient_status(response->status), retry_after_of(response->retry_after)};
  }
  platform::log_line("实际下载地址: " + platform::escape_controls(platform::quote_at_most(*data, kMaxLoggedReply)));
  return {std::move(*data), false, std::nullopt};
}

}  // namespace

FlowResult<std::string> lookup_download_url(platform::HttpClient& client, std::string_view api_base,
                                            std::string_view channel, const NetworkLimits& limits,
                                            InstallState& state) {
  std::string address(api_base);
  address += kEndpointPath;
  address += channel;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limits.lookup_deadline;

  for (int attempt = 1;; ++attempt) {
    // Each request ends by the deadline at the latest.
    const auto left =
        std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()), std::chrono::milliseconds(1));
    client.set_timeouts(
        {std::min(limits.connect, left), std::min(limits.lookup_total, left), std::chrono::milliseconds(0)});
    AttemptOutcome outcome = ask_once(client, address);
    if (outcome.address || !outcome.transient || attempt >= limits.max_attempts) return std::move(outcome.address);
    const auto pause = pause_before(limits, attempt + 1, outcome.retry_after);
    // No attempt would have any time left after the pause.
    if (Clock::now() + pause >= deadline) return std::move(outcome.address);
    const RetryWait wait{attempt + 1, limits.max_attempts, 0, 0, outcome.address.error().failure.kind};
    platform::log_line(retry_line("版本接口", wait, pause, false, outcome.address.error().text));
    wait_for_next_attempt(pause, wait, state);
  }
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
  const std::string_view segment = slash == std::string_view::npos ? url : url.substr(slash + 1);
  size_t start = 0;
  while (start < segment.size() && !is_digit(segment[start])) ++start;
  if (start == segment.size()) return std::nullopt;
  size_t end = start;
  while (end < segment.size() && (is_digit(segment[end]) || segment[end] == '.')) ++end;
  return std::string(segment.substr(start, end - start));
}

}  // namespace vantel::install
