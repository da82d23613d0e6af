#include "tracking/delivery.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

#include "support/analytics_collector.hpp"
#include "support/fake_clock.hpp"
#include "support/files.hpp"
#include "support/output_capture.hpp"

namespace vantel::tracking {
namespace {

using namespace std::chrono_literals;
using test::AnalyticsCollector;

constexpr const char* kMeasurementId = "G-DELIVERY00";
constexpr const char* kSecret = "Qm3RxTa7Lp9WnZc2Hv5YbE";

TEST(CollectAddress, PutsTheValuesIntoTheQueryAsTheyAre) {
  EXPECT_EQ(collect_address("https://collect.example", "G-ABCDEFGHIJ", "Qm3RxTa7Lp9WnZc2Hv5YbE"),
            "https://collect.example/mp/collect?measurement_id=G-ABCDEFGHIJ&api_secret=Qm3RxTa7Lp9WnZc2Hv5YbE");
}

// On a fake clock with the usual policy: the pauses of 500 ms × 1, × 2 come
// between the attempts, none after the last.
TEST(SendPayloadWithRetry, AttemptsLogsAndOutcomeAgainstLoopbackEndpoints) {
  enum class Endpoint { Collector, Refused, Silent };
  struct Case {
    const char* name;
    Endpoint endpoint;
    std::vector<int> statuses;  // the collector's answers in turn
    platform::HttpTimeouts timeouts;
    bool succeeds;
    std::vector<std::string> lines;  // exact, or a prefix when ending in ": "
    std::chrono::milliseconds paused;
  };
  const platform::HttpTimeouts generous{10s, 15s};
  const std::string error = "[TRACK] send error: ";
  const std::vector<Case> cases = {
      {"204 at once", Endpoint::Collector, {204}, generous, true, {"[TRACK] send success, status=204 No Content"}, 0ms},
      {"500, 500, then 200",
       Endpoint::Collector,
       {500, 500, 200},
       generous,
       true,
       {"[TRACK] send failed, status=500 Internal Server Error",
        "[TRACK] send failed, status=500 Internal Server Error", "[TRACK] send success, status=200 OK"},
       1500ms},
      {"400 three times",
       Endpoint::Collector,
       {400, 400, 400},
       generous,
       false,
       {"[TRACK] send failed, status=400 Bad Request", "[TRACK] send failed, status=400 Bad Request",
        "[TRACK] send failed, status=400 Bad Request"},
       1500ms},
      {"connection refused", Endpoint::Refused, {}, generous, false, {error, error, error}, 1500ms},
      // Accepts the connection and never answers: only the time limit ends each attempt.
      {"never answers", Endpoint::Silent, {}, {2s, 400ms}, false, {error, error, error}, 1500ms},
  };

  const auto payload = build_payload("cid-delivery", "installer_success", "remark \"quoted\"", "default");
  for (const auto& c : cases) {
    std::unique_ptr<AnalyticsCollector> collector;
    std::unique_ptr<test::RefusingPort> refusing;
    std::unique_ptr<test::SilentListener> silent;
    std::string endpoint;
    switch (c.endpoint) {
      case Endpoint::Collector:
        collector = std::make_unique<AnalyticsCollector>(test::statuses_in_order(c.statuses, 599));
        endpoint = collector->endpoint();
        break;
      case Endpoint::Refused:
        refusing = std::make_unique<test::RefusingPort>();
        endpoint = refusing->endpoint();
        break;
      case Endpoint::Silent:
        silent = std::make_unique<test::SilentListener>();
        endpoint = silent->endpoint();
        break;
    }
    const auto address = collect_address(endpoint, kMeasurementId, kSecret);

    test::OutputCapture capture;
    Result<void> result;
    test::FakeClock clock;
    const platform::Instant start = clock.now();
    {
      platform::HttpClient client;
      result = send_payload_with_retry(client, address, payload, kDeliveryRetry, c.timeouts, clock);
    }
    const std::string output = capture.finish();
    EXPECT_EQ(clock.now() - start, c.paused) << "case: " << c.name;

    EXPECT_EQ(result.has_value(), c.succeeds) << "case: " << c.name;
    if (!result) {
      EXPECT_EQ(result.error(), "track_install_event failed after retries") << "case: " << c.name;
    }
    auto lines = test::split_lines(output);
    ASSERT_EQ(lines.size(), c.lines.size()) << "case: " << c.name << "\n" << output;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (c.lines[i].ends_with(": ")) {
        EXPECT_THAT(lines[i], testing::StartsWith(c.lines[i])) << "case: " << c.name << ", line " << i;
        EXPECT_GT(lines[i].size(), c.lines[i].size())
            << "case: " << c.name << ", line " << i << ": nothing after " << c.lines[i];
      } else {
        EXPECT_EQ(lines[i], c.lines[i]) << "case: " << c.name << ", line " << i;
      }
    }
    EXPECT_EQ(output.find(kSecret), std::string::npos) << "case: " << c.name << " leaked the secret:\n" << output;
    EXPECT_EQ(output.find("api_secret"), std::string::npos) << "case: " << c.name << "\n" << output;

    if (collector) {
      auto requests = collector->requests();
      EXPECT_EQ(requests.size(), c.statuses.size()) << "case: " << c.name;
      for (const auto& request : requests) {
        EXPECT_EQ(request.path, "/mp/collect") << "case: " << c.name;
        EXPECT_EQ(request.measurement_id, kMeasurementId) << "case: " << c.name;
        EXPECT_EQ(request.api_secret, kSecret) << "case: " << c.name;
        EXPECT_EQ(request.content_type, "application/json") << "case: " << c.name;
        EXPECT_EQ(request.body, payload_json(payload)) << "case: " << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace vantel::tracking
