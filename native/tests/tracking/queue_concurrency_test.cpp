#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <latch>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>

#include "support/analytics_collector.hpp"
#include "support/child_runner.hpp"
#include "support/output_capture.hpp"
#include "support/state_dir_fixture.hpp"
#include "tracking/pending_queue.hpp"
#include "tracking/track_install_event.hpp"

namespace vantel::tracking {
namespace {

using namespace std::chrono_literals;
using test::AnalyticsCollector;
using test::read_bytes;
using test::StateDirFixture;

constexpr const char* kMeasurementId = "G-CONCUR0000";
constexpr const char* kSecret = "Lp9WnZc2Hv5YbEQm3RxTa7";

// How many times each remark reached the collector.
std::map<std::string, int> remarks_received(const AnalyticsCollector& collector) {
  std::map<std::string, int> counts;
  for (const auto& body : collector.bodies()) {
    auto payload = read_payload(body);
    if (payload && !payload->events.empty()) ++counts[payload->events[0].params.remark];
  }
  return counts;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Result<bool> final_flush(const AnalyticsCollector& collector) {
  platform::HttpClient client(platform::HttpTimeouts{10s, 15s});
  return flush_pending_events(client, collect_address(collector.endpoint(), kMeasurementId, kSecret), 1ms);
}

// Runs `count` reports at once, each on its own thread; their results by remark.
std::map<std::string, Result<void>> report_at_once(const std::string& endpoint, int count) {
  const TrackingSettings settings{endpoint, kMeasurementId, kSecret, platform::HttpTimeouts{10s, 15s}, 1ms};
  std::vector<Result<void>> results(count);
  std::latch start(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = track_install_event(settings, "installer_start", "r" + std::to_string(i), "default");
    });
  }
  for (auto& thread : threads) thread.join();
  std::map<std::string, Result<void>> by_remark;
  for (int i = 0; i < count; ++i) by_remark.emplace("r" + std::to_string(i), results[i]);
  return by_remark;
}

TEST(QueueConcurrency, FiftyReportsAgainstACollectorFailingOneInThreeLoseNothing) {
  StateDirFixture state;
  AnalyticsCollector collector([](std::size_t index, const test::CollectedRequest&) { return index % 3 == 2 ? 500 : 204; });

  test::OutputCapture capture;
  auto results = report_at_once(collector.endpoint(), 50);
  collector.set_rule(test::statuses_in_order({}));
  auto last = final_flush(collector);
  const auto output = capture.finish();

  for (auto& [remark, result] : results) {
    EXPECT_TRUE(result || result.error() == "track_install_event pending not fully flushed")
        << "case: " << remark << ": " << result.error();
  }
  auto received = remarks_received(collector);
  for (auto& [remark, result] : results) EXPECT_GE(received[remark], 1) << "case: " << remark << " never arrived";
  ASSERT_TRUE(last.has_value()) << last.error();
  EXPECT_TRUE(*last);
  EXPECT_EQ(read_bytes(pending_events_path()), std::nullopt) << "nothing may stay queued";
  EXPECT_EQ(output.find(kSecret), std::string::npos);
}

TEST(QueueConcurrency, FiftyReportsAgainstAHealthyCollectorArriveExactlyOnce) {
  StateDirFixture state;
  AnalyticsCollector collector;

  test::OutputCapture capture;
  auto results = report_at_once(collector.endpoint(), 50);
  capture.finish();

  auto received = remarks_received(collector);
  for (auto& [remark, result] : results) {
    EXPECT_TRUE(result.has_value()) << "case: " << remark << ": " << result.error();
    EXPECT_EQ(received[remark], 1) << "case: " << remark;
  }
  EXPECT_EQ(received.size(), 50u);
  EXPECT_EQ(read_bytes(pending_events_path()), std::nullopt);
}

TEST(QueueConcurrency, TwoProcessesReportingAtOnceLoseNothing) {
  StateDirFixture state;
  AnalyticsCollector collector;
  const int kPerProcess = 25;
  std::vector<pid_t> children;
  for (const char* prefix : {"a", "b"}) {
    children.push_back(test::spawn_child(
        {VANTEL_TRACKING_CHILD, "report", collector.endpoint(), prefix, std::to_string(kPerProcess)},
        {"XDG_CONFIG_HOME=" + state.base().string()}, state.base() / (std::string(prefix) + ".out")));
  }
  for (pid_t pid : children) {
    int status = test::wait_child(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  auto received = remarks_received(collector);
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kPerProcess; ++i) {
      const std::string remark = prefix + std::to_string(i);
      EXPECT_EQ(received[remark], 1) << "case: " << remark;
    }
    auto output = read_bytes(state.base() / (std::string(prefix) + ".out")).value_or("");
    for (const auto& line : lines_of(output)) {
      if (line.starts_with("result ")) {
        EXPECT_TRUE(line.ends_with(" ok")) << line;
      }
    }
  }
  EXPECT_EQ(read_bytes(pending_events_path()), std::nullopt);
}

// Kills per run of the test below. The default keeps a CTest run short;
// `./dev soak` asks for hundreds so that kills land in every step of a flush.
int kill_rounds() {
  const char* text = std::getenv("VANTEL_KILL_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 60;
}

TEST(QueueConcurrency, KillingAReporterAtRandomMomentsNeverTearsTheQueueOrLosesAQueuedPayload) {
  StateDirFixture state;
  // Runs of three failures, so that some lines outlast their three attempts
  // and flushes rewrite the queue rather than only remove it.
  AnalyticsCollector collector([](std::size_t index, const test::CollectedRequest&) { return index % 7 < 3 ? 500 : 204; });
  const auto queue = pending_events_path();
  // Unreadable lines stay for good; their bulk widens every rewrite, so a kill
  // often lands inside one.
  std::string ballast;
  for (int i = 0; i < 2000; ++i) ballast += "ballast " + std::to_string(i) + std::string(80, '.') + "\n";
  test::write_bytes(queue, ballast);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_ms(0, 40);
  std::set<std::string> queued;
  const int rounds = kill_rounds();
  const auto temp_file = queue.parent_path() / "pending_events.jsonl.tmp";
  int inside_a_rewrite = 0;  // kills that left the rewrite's temporary file behind
  for (int round = 0; round < rounds; ++round) {
    const auto output_file = state.base() / ("round" + std::to_string(round) + ".out");
    pid_t pid = test::spawn_child(
        {VANTEL_TRACKING_CHILD, "queue-loop", collector.endpoint(), "k" + std::to_string(round) + "-"},
        {"XDG_CONFIG_HOME=" + state.base().string()}, output_file);
    // The random moment counts from the child's first queued payload, so that
    // slow start-ups (sanitizers, a loaded machine) do not eat the window.
    for (int waited = 0; waited < 30000; ++waited) {
      if (read_bytes(output_file).value_or("").find("QUEUED ") != std::string::npos) break;
      std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    ::kill(pid, SIGKILL);
    int status = test::wait_child(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ", status " << status;

    for (const auto& line : lines_of(read_bytes(output_file).value_or(""))) {
      if (line.starts_with("QUEUED ")) queued.insert(line.substr(7));
    }
    const auto content = read_bytes(queue);
    ASSERT_TRUE(content.has_value()) << "seed " << seed << ", round " << round << ": the ballast keeps the queue";
    ASSERT_TRUE(content->starts_with(ballast)) << "seed " << seed << ", round " << round << ": ballast torn";
    ASSERT_TRUE(content->ends_with("\n")) << "seed " << seed << ", round " << round;
    std::set<std::string> distinct;
    for (const auto& line : lines_of(content->substr(ballast.size()))) {
      EXPECT_TRUE(read_payload(line).has_value()) << "seed " << seed << ", round " << round << ": " << line;
      EXPECT_TRUE(distinct.insert(line).second) << "seed " << seed << ", round " << round << " twice: " << line;
    }
    if (std::filesystem::remove(temp_file)) ++inside_a_rewrite;
  }
  std::cout << rounds << " kills, " << inside_a_rewrite << " of them inside a rewrite of the queue\n";
  // Long runs must have reached the step that could tear the file.
  if (rounds >= 200) EXPECT_GT(inside_a_rewrite, 0) << "seed " << seed;

  collector.set_rule(test::statuses_in_order({}));
  test::OutputCapture capture;
  auto last = final_flush(collector);
  capture.finish();
  ASSERT_TRUE(last.has_value()) << last.error();
  EXPECT_EQ(read_bytes(queue), ballast) << "only the unreadable lines stay";

  ASSERT_FALSE(queued.empty());
  auto received = remarks_received(collector);
  for (const auto& remark : queued) EXPECT_GE(received[remark], 1) << "seed " << seed << ": lost " << remark;
}

}  // namespace
}  // namespace vantel::tracking
