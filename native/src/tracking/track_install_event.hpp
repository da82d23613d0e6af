#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "platform/result.hpp"
#include "platform/retry.hpp"
#include "tracking/payload.hpp"
#include "tracking/report_session.hpp"
#include "tracking/retry_policy.hpp"

namespace vantel::tracking {

struct TrackingSettings {
  std::string collect_endpoint;  // scheme and host, no trailing slash
  std::string measurement_id;
  std::string api_secret;  // never logged
  platform::RetryPolicy retry = kDeliveryRetry;
  platform::HttpTimeouts limits = kDeliveryLimits;  // of each POST
  std::filesystem::path state_dir;                  // holds the client identifier and the pending queue
  // What the pauses between attempts wait on, and what reports are dated by.
  std::shared_ptr<platform::Clock> clock = platform::real_clock();
  // The run the reports belong to: one per process.
  std::shared_ptr<ReportSession> session = std::make_shared<ReportSession>();
};

inline constexpr const char* kPendingNotFlushed = "track_install_event pending not fully flushed";

// What a report says besides its event id, remark and channel; each one is
// sent as a parameter of its own, after the five, when set.
struct ReportDetails {
  std::optional<std::string> error_kind;
  std::optional<std::string> progress;
  std::optional<std::int64_t> duration_s;
  std::optional<std::string> app_version;
  std::optional<std::int64_t> attempt;
  bool operator==(const ReportDetails&) const = default;
};

struct Report {
  std::string event_id;
  std::string remark;
  std::string channel;
  ReportDetails details;
};

// A report's payload once it was logged and offered to the queue.
struct QueuedReport {
  TrackPayload payload;
  bool queued = false;  // appended to the queue file
};

// The first half of a report, local file work only: builds the payload under
// the client identifier of settings.state_dir (with a new report id, the
// session's id and engagement time, and the time it is made), logs it and
// appends it to the queue there. Callers that must fix a report's place in
// the queue call this before going on, and deliver the report later, from a
// thread of its own.
QueuedReport queue_report(const TrackingSettings& settings, Report report);

// The second half: flushes the queue (the report's own line with it) and sends
// the payload directly when it could not be queued. Blocks the calling thread
// for the whole delivery. Errors: "track_install_event failed after retries",
// "track_install_event pending not fully flushed", or the OS description of a
// failed queue rewrite.
Result<void> deliver_report(const TrackingSettings& settings, const QueuedReport& report);

// Both halves in one call.
Result<void> track_install_event(const TrackingSettings& settings, Report report);
Result<void> track_install_event(const TrackingSettings& settings, std::string event_id, std::string remark,
                                 std::string channel);

}  // namespace vantel::tracking
