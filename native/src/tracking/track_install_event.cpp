#include "tracking/track_install_event.hpp"

#include "platform/log.hpp"
#include "platform/uuid.hpp"
#include "tracking/client_id.hpp"
#include "tracking/delivery.hpp"
#include "tracking/payload.hpp"
#include "tracking/pending_queue.hpp"

namespace vantel::tracking {
namespace {

std::optional<std::string> within_limit(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return within_value_limit(*text);
}

}  // namespace

QueuedReport queue_report(const TrackingSettings& settings, Report report) {
  QueuedReport queued{build_payload(client_id(settings.state_dir), std::move(report.event_id), std::move(report.remark),
                                    std::move(report.channel))};
  platform::log_line(payload_log_line(queued.payload.events.front().params));

  TrackEventParams& params = queued.payload.events.front().params;
  params.error_kind = within_limit(report.details.error_kind);
  params.progress = within_limit(report.details.progress);
  params.duration_s = report.details.duration_s;
  params.app_version = within_limit(report.details.app_version);
  params.attempt = report.details.attempt;
  params.report_id = platform::random_uuid_v4();
  params.session_id = settings.session->id();
  params.engagement_time_msec = settings.session->engagement_until(settings.clock->now());
  queued.payload.made_at_micros = micros_since_epoch(settings.clock->wall_now());

  queued.queued = persist_pending(settings.state_dir, queued.payload).has_value();
  return queued;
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

Result<void> track_install_event(const TrackingSettings& settings, Report report) {
  return deliver_report(settings, queue_report(settings, std::move(report)));
}

Result<void> track_install_event(const TrackingSettings& settings, std::string event_id, std::string remark,
                                 std::string channel) {
  return track_install_event(settings, Report{std::move(event_id), std::move(remark), std::move(channel), {}});
}

}  // namespace vantel::tracking
