// Tracking benchmark helper; state lives under $XDG_CONFIG_HOME as in the installer.
//   tracking_bench payload             prints one report's request body (one line)
//   tracking_bench report <endpoint>   sends one report with track_install_event
//   tracking_bench flush <endpoint>    sends what the pending queue holds
// <endpoint> is the collector's scheme and host, e.g. http://127.0.0.1:8123.
#include <cstdio>
#include <string>

#include "platform/http_client.hpp"
#include "tracking/client_id.hpp"
#include "tracking/delivery.hpp"
#include "tracking/payload.hpp"
#include "tracking/pending_queue.hpp"
#include "tracking/track_install_event.hpp"

namespace {

// Placeholders: the benchmark collector accepts any values.
constexpr const char* kMeasurementId = "G-BENCH00000";
constexpr const char* kApiSecret = "BenchPlaceholder000000";

int payload() {
  const auto body = vantel::tracking::payload_json(
      vantel::tracking::build_payload(vantel::tracking::client_id(), "installer_start", "", "default"));
  std::printf("%s\n", body.c_str());
  return 0;
}

int report(const std::string& endpoint) {
  vantel::tracking::TrackingSettings settings;
  settings.collect_endpoint = endpoint;
  settings.measurement_id = kMeasurementId;
  settings.api_secret = kApiSecret;
  auto sent = vantel::tracking::track_install_event(settings, "installer_start", "", "default");
  if (!sent) std::fprintf(stderr, "report failed: %s\n", sent.error().c_str());
  return sent ? 0 : 1;
}

int flush(const std::string& endpoint) {
  vantel::platform::HttpClient client;
  const auto address = vantel::tracking::collect_address(endpoint, kMeasurementId, kApiSecret);
  auto flushed = vantel::tracking::flush_pending_events(client, address);
  if (!flushed || !*flushed) {
    std::fprintf(stderr, "flush failed: %s\n", flushed ? "lines kept" : flushed.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "payload" && argc == 2) return payload();
  if (mode == "report" && argc == 3) return report(argv[2]);
  if (mode == "flush" && argc == 3) return flush(argv[2]);
  std::fprintf(stderr, "usage: tracking_bench payload | report <endpoint> | flush <endpoint>\n");
  return 2;
}
