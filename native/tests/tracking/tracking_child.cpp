// A helper program for tracking tests that need processes of their own: a
// fresh client identifier per process, two reporting processes at once, and a
// reporter killed at random moments.
//
//   tracking_child client-id-race <threads>
//       prints "id <client id>" once per thread, all threads starting together
//   tracking_child report <endpoint> <prefix> <count>
//       <count> reports in a row; prints "result <remark> ok|<error>"
//   tracking_child queue-loop <endpoint> <prefix>
//       forever: queue a payload, print "QUEUED <remark>", flush the queue
#include <chrono>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.hpp"
#include "platform/log.hpp"
#include "tracking/client_id.hpp"
#include "tracking/delivery.hpp"
#include "tracking/payload.hpp"
#include "tracking/pending_queue.hpp"
#include "tracking/state_dir.hpp"
#include "tracking/track_install_event.hpp"

namespace {

using namespace vantel;
using namespace std::chrono_literals;

constexpr const char* kMeasurementId = "G-CHILD00000";
constexpr const char* kApiSecret = "ChildSecretZc2Hv5YbE00";

int client_id_race(int threads) {
  std::latch start(threads);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&] {
      start.arrive_and_wait();
      platform::log_line("id " + tracking::client_id(tracking::installer_state_dir()));
    });
  }
  for (auto& worker : workers) worker.join();
  return 0;
}

int report(const std::string& endpoint, const std::string& prefix, int count) {
  tracking::TrackingSettings settings{endpoint, kMeasurementId, kApiSecret};
  settings.state_dir = tracking::installer_state_dir();
  settings.retry.first_pause = 1ms;
  for (int i = 0; i < count; ++i) {
    std::string remark = prefix + std::to_string(i);
    auto result = tracking::track_install_event(settings, "installer_start", remark, "default");
    platform::log_line("result " + remark + " " + (result ? std::string("ok") : result.error()));
  }
  return 0;
}

int queue_loop(const std::string& endpoint, const std::string& prefix) {
  const std::string address = tracking::collect_address(endpoint, kMeasurementId, kApiSecret);
  platform::HttpClient client;
  const auto state_dir = tracking::installer_state_dir();
  for (long i = 0;; ++i) {
    std::string remark = prefix + std::to_string(i);
    auto payload = tracking::build_payload(tracking::client_id(state_dir), "installer_start", remark, "default");
    if (tracking::persist_pending(state_dir, payload)) platform::log_line("QUEUED " + remark);
    platform::RetryPolicy quick = tracking::kDeliveryRetry;
    quick.first_pause = 1ms;
    (void)tracking::flush_pending_events(client, state_dir, address, quick, tracking::kDeliveryLimits,
                                         *platform::real_clock());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "client-id-race") return client_id_race(std::atoi(args[1].c_str()));
  if (args.size() == 4 && args[0] == "report") return report(args[1], args[2], std::atoi(args[3].c_str()));
  if (args.size() == 3 && args[0] == "queue-loop") return queue_loop(args[1], args[2]);
  return 2;
}
