#pragma once
#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "platform/result.hpp"
#include "platform/retry.hpp"
#include "tracking/payload.hpp"
#include "tracking/retry_policy.hpp"

namespace vantel::tracking {

inline constexpr std::string_view kFailedAfterRetries = "track_install_event failed after retries";

// <endpoint>/mp/collect?measurement_id=<id>&api_secret=<secret>, the values as
// they are. The result holds the secret: it must never reach a log line.
std::string collect_address(std::string_view endpoint, std::string_view measurement_id, std::string_view api_secret);

// POSTs the payload's JSON, dated by payload_for_delivery on `clock`'s
// calendar time, as `policy` says, over `client`, each POST under
// `limits`, pausing on `clock`; one log line per attempt. Any 2xx status is
// success; every other status and every transport failure (time-outs
// included) is retried. Blocks the calling thread. Fails with
// kFailedAfterRetries.
Result<void> send_payload_with_retry(platform::HttpClient& client, const std::string& address,
                                     const TrackPayload& payload, const platform::RetryPolicy& policy,
                                     const platform::HttpTimeouts& limits, platform::Clock& clock);

}  // namespace vantel::tracking
