#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "platform/http_client.hpp"
#include "platform/result.hpp"
#include "tracking/payload.hpp"

namespace vantel::tracking {

inline constexpr std::chrono::milliseconds kRetryPauseUnit{500};
inline constexpr std::string_view kFailedAfterRetries = "track_install_event failed after retries";

// <endpoint>/mp/collect?measurement_id=<id>&api_secret=<secret>, the values as
// they are. The result holds the secret: it must never reach a log line.
std::string collect_address(std::string_view endpoint, std::string_view measurement_id,
                            std::string_view api_secret);

// Up to three POSTs of the payload's JSON, pausing pause_unit × 1 and × 2
// between them; one log line per attempt. Any 2xx status is success; every
// other status and every transport failure (time-outs included) is retried.
// Blocks the calling thread. Fails with kFailedAfterRetries.
Result<void> send_payload_with_retry(platform::HttpClient& client, const std::string& address,
                                     const TrackPayload& payload,
                                     std::chrono::milliseconds pause_unit = kRetryPauseUnit);

}  // namespace vantel::tracking
