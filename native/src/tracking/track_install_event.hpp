#pragma once
#include <chrono>
#include <string>

#include "platform/http_client.hpp"
#include "platform/result.hpp"

namespace vantel::tracking {

struct TrackingSettings {
  std::string collect_endpoint;  // scheme and host, no trailing slash
  std::string measurement_id;
  std::string api_secret;  // never logged
  platform::HttpTimeouts timeouts{std::chrono::seconds(10), std::chrono::seconds(15)};
  std::chrono::milliseconds retry_pause_unit{500};
};

inline constexpr const char* kPendingNotFlushed = "track_install_event pending not fully flushed";

// Sends one report: logs its payload, queues it, flushes the queue (its own
// line last) and sends directly when it could not be queued. Blocks the
// calling thread for the whole delivery; callers run it on a thread of its own.
// Errors: "track_install_event failed after retries", "track_install_event
// pending not fully flushed", or the OS description of a failed queue rewrite.
Result<void> track_install_event(const TrackingSettings& settings, std::string event_id, std::string remark,
                                 std::string channel);

}  // namespace vantel::tracking
