#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "platform/result.hpp"
#include "platform/retry.hpp"
#include "tracking/payload.hpp"
#include "tracking/retry_policy.hpp"

namespace vantel::tracking {

struct TrackingSettings {
  std::string collect_endpoint;  // scheme and host, no trailing slash
  std::string measurement_id;
  std::string api_secret;  // never logged
  platform::RetryPolicy retry = kDeliveryRetry;
  platform::HttpTimeouts limits = kDeliveryLimits;  // of each POST
  std::filesystem::path state_dir;                  // holds the client identifier and the pending queue
  // What the pauses between attempts wait on.
  std::shared_ptr<platform::Clock> clock = platform::real_clock();
};

inline constexpr const char* kPendingNotFlushed = "track_install_event pending not fully flushed";

// A report's payload once it was logged and offered to the queue.
struct QueuedReport {
  TrackPayload payload;
  bool queued = false;  // appended to the queue file
};

// The first half of a report, local file work only: builds the payload under
// the client identifier of `state_dir`, logs it and appends it to the queue
// there. Callers that must fix a report's place in the queue call this before
// going on, and deliver the report later, from a thread of its own.
QueuedReport queue_report(const std::filesystem::path& state_dir, std::string event_id, std::string remark,
                          std::string channel);

// The second half: flushes the queue (the report's own line with it) and sends
// the payload directly when it could not be queued. Blocks the calling thread
// for the whole delivery. Errors: "track_install_event failed after retries",
// "track_install_event pending not fully flushed", or the OS description of a
// failed queue rewrite.
Result<void> deliver_report(const TrackingSettings& settings, const QueuedReport& report);

// Both halves in one call.
Result<void> track_install_event(const TrackingSettings& settings, std::string event_id, std::string remark,
                                 std::string channel);

}  // namespace vantel::tracking
