#include "tracking/track_install_event.hpp"

#include "platform/log.hpp"
#include "tracking/client_id.hpp"
#include "tracking/delivery.hpp"
#include "tracking/payload.hpp"
#include "tracking/pending_queue.hpp"

namespace vantel::tracking {

QueuedReport queue_report(const std::filesystem::path& state_dir, std::string event_id, std::string remark,
                          std::string channel) {
  QueuedReport report{build_payload(client_id(state_dir), std::move(event_id), std::move(remark), std::move(channel))};
  platform::log_line(payload_log_line(report.payload.events.front().params));
  report.queued = persist_pending(state_dir, report.payload).has_value();
  return report;
}

Result<void> deliver_report(const TrackingSettings& settings, const QueuedReport& report) {
  const std::string address = collect_address(settings.collect_endpoint, settings.measurement_id, settings.api_secret);
  platform::HttpClient client;

  auto flushed =
      flush_pending_events(client, settings.state_dir, address, settings.retry, settings.limits, *settings.clock);
  // Not queued: the flush could not take it, so it goes out directly, whatever
  // the flush met.
  if (!report.queued)
    return send_payload_with_retry(client, address, report.payload, settings.retry, settings.limits, *settings.clock);
  if (!flushed) return fail(flushed.error());
  if (!*flushed) return fail(kPendingNotFlushed);
  return {};
}

Result<void> track_install_event(const TrackingSettings& settings, std::string event_id, std::string remark,
                                 std::string channel) {
  return deliver_report(settings,
                        queue_report(settings.state_dir, std::move(event_id), std::move(remark), std::move(channel)));
}

}  // namespace vantel::tracking
