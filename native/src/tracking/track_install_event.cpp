#include "tracking/track_install_event.hpp"

#include "platform/log.hpp"
#include "tracking/client_id.hpp"
#include "tracking/delivery.hpp"
#include "tracking/payload.hpp"
#include "tracking/pending_queue.hpp"

namespace vantel::tracking {

Result<void> track_install_event(const TrackingSettings& settings, std::string event_id, std::string remark,
                                 std::string channel) {
  const TrackPayload payload = build_payload(client_id(), std::move(event_id), std::move(remark), std::move(channel));
  platform::log_line(payload_log_line(payload.events.front().params));

  const std::string address = collect_address(settings.collect_endpoint, settings.measurement_id, settings.api_secret);
  platform::HttpClient client(settings.timeouts);

  const bool queued = persist_pending(payload).has_value();
  auto flushed = flush_pending_events(client, address, settings.retry_pause_unit);
  if (!flushed) return fail(flushed.error());
  if (queued) {
    if (!*flushed) return fail(kPendingNotFlushed);
    return {};
  }
  return send_payload_with_retry(client, address, payload, settings.retry_pause_unit);
}

}  // namespace vantel::tracking
