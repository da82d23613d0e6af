#include "tracking/delivery.hpp"

#include "platform/log.hpp"
#include "platform/url_normalize.hpp"

namespace vantel::tracking {
namespace {

// The HTTP layer already keeps queries out of its descriptions; this keeps the
// secret out of the log even if a description ever echoes the address.
std::string without_query(std::string description, const std::string& address) {
  return platform::without_url_queries(std::move(description), platform::url_query(address));
}

}  // namespace

std::string collect_address(std::string_view endpoint, std::string_view measurement_id, std::string_view api_secret) {
  std::string address(endpoint);
  address += "/mp/collect?measurement_id=";
  address += measurement_id;
  address += "&api_secret=";
  address += api_secret;
  return address;
}

Result<void> send_payload_with_retry(platform::HttpClient& client, const std::string& address,
                                     const TrackPayload& payload, const platform::RetryPolicy& policy,
                                     const platform::HttpTimeouts& limits, platform::Clock& clock) {
  // Dated once for all attempts: they are seconds apart at most.
  const std::string body = payload_json(payload_for_delivery(payload, clock.wall_now()));
  bool delivered = false;
  platform::run_with_retries(policy, clock, [&](int, std::optional<std::chrono::milliseconds>) {
    auto status = client.post_json(address, limits, body);
    if (!status) {
      platform::log_line("[TRACK] send error: " + without_query(std::move(status.error().description), address));
    } else if (*status >= 200 && *status <= 299) {
      platform::log_line("[TRACK] send success, status=" + platform::status_line(*status));
      delivered = true;
    } else {
      platform::log_line("[TRACK] send failed, status=" + platform::status_line(*status));
    }
    return platform::AttemptVerdict{.again = !delivered};
  });
  if (!delivered) return fail(std::string(kFailedAfterRetries));
  return {};
}

}  // namespace vantel::tracking
