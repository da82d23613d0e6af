// Tracking benchmark helper; state lives under $XDG_CONFIG_HOME as in the installer.
//   tracking_bench payload             prints one report's request body (one line)
//   tracking_bench report <endpoint> <runs>
//                                      times, in this process, track_install_event
//                                      against a plain libcurl POST of the same body on a
//                                      fresh handle, alternating; one line per run on
//                                      stderr: "ours_ms=<ms> plain_ms=<ms>"
//   tracking_bench flush <endpoint>    sends what the pending queue holds
// <endpoint> is the collector's scheme and host, e.g. http://127.0.0.1:8123.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <string>

#include "platform/http_client.hpp"
#include "tracking/client_id.hpp"
#include "tracking/delivery.hpp"
#include "tracking/payload.hpp"
#include "tracking/pending_queue.hpp"
#include "tracking/state_dir.hpp"
#include "tracking/track_install_event.hpp"

namespace {

// Placeholders: the benchmark collector accepts any values.
constexpr const char* kMeasurementId = "G-BENCH00000";
constexpr const char* kApiSecret = "BenchPlaceholder000000";

int payload() {
  const auto body = vantel::tracking::payload_json(vantel::tracking::build_payload(
      vantel::tracking::client_id(vantel::tracking::installer_state_dir()), "installer_start", "", "default"));
  std::printf("%s\n", body.c_str());
  return 0;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// What a report needs at the least: one POST of its body on a new connection.
bool plain_post(const std::string& address, const std::string& body) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  long status = 0;
  const bool sent = curl_easy_perform(curl) == CURLE_OK &&
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status / 100 == 2;
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return sent;
}

int report(const std::string& endpoint, int runs) {
  vantel::tracking::TrackingSettings settings;
  settings.collect_endpoint = endpoint;
  settings.measurement_id = kMeasurementId;
  settings.api_secret = kApiSecret;
  settings.state_dir = vantel::tracking::installer_state_dir();
  const auto address = vantel::tracking::collect_address(endpoint, kMeasurementId, kApiSecret);
  const auto body = vantel::tracking::payload_json(vantel::tracking::build_payload(
      vantel::tracking::client_id(settings.state_dir), "installer_start", "", "default"));
  const auto ours = [&] {
    const auto start = std::chrono::steady_clock::now();
    auto sent = vantel::tracking::track_install_event(settings, "installer_start", "", "default");
    if (!sent) std::fprintf(stderr, "report failed: %s\n", sent.error().c_str());
    return sent ? milliseconds_since(start) : -1.0;
  };
  const auto plain = [&] {
    const auto start = std::chrono::steady_clock::now();
    return plain_post(address, body) ? milliseconds_since(start) : -1.0;
  };
  // The first of each warms the process (client id, libcurl's TLS set-up) and is not counted.
  if (ours() < 0 || plain() < 0) return 1;
  for (int run = 0; run < runs; ++run) {
    double ours_ms = 0, plain_ms = 0;
    if (run % 2 == 0) {
      ours_ms = ours();
      plain_ms = plain();
    } else {
      plain_ms = plain();
      ours_ms = ours();
    }
    if (ours_ms < 0 || plain_ms < 0) return 1;
    std::fprintf(stderr, "ours_ms=%.3f plain_ms=%.3f\n", ours_ms, plain_ms);
  }
  return 0;
}

int flush(const std::string& endpoint) {
  vantel::platform::HttpClient client;
  const auto address = vantel::tracking::collect_address(endpoint, kMeasurementId, kApiSecret);
  auto flushed = vantel::tracking::flush_pending_events(
      client, vantel::tracking::installer_state_dir(), address, vantel::tracking::kDeliveryRetry,
      vantel::tracking::kDeliveryLimits, *vantel::platform::real_clock());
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
  if (mode == "report" && argc == 4) return report(argv[2], std::atoi(argv[3]));
  if (mode == "flush" && argc == 3) return flush(argv[2]);
  std::fprintf(stderr, "usage: tracking_bench payload | report <endpoint> <runs> | flush <endpoint>\n");
  return 2;
}
