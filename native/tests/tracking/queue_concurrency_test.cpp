// Linux only: watches the queue with inotify.
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <latch>
#include <map>
#include <poll.h>
#include <random>
#include <set>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/analytics_collector.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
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

// Delivery as usual, with 1 ms pauses.
constexpr platform::RetryPolicy kQuickRetry{
    .attempts = 3, .first_pause = std::chrono::milliseconds(1), .growth = platform::PauseGrowth::Linear};

Result<bool> final_flush(const AnalyticsCollector& collector, const std::filesystem::path& state_dir) {
  platform::HttpClient client;
  return flush_pending_events(client, state_dir, collect_address(collector.endpoint(), kMeasurementId, kSecret),
                              kQuickRetry, kDeliveryLimits, *platform::real_clock());
}

// Runs `count` reports at once, each on its own thread; their results by remark.
std::map<std::string, Result<void>> report_at_once(const std::string& endpoint, int count,
                                                   const std::filesystem::path& state_dir) {
  const TrackingSettings settings{.collect_endpoint = endpoint,
                                  .measurement_id = kMeasurementId,
                                  .api_secret = kSecret,
                                  .retry = kQuickRetry,
                                  .state_dir = state_dir};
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
  AnalyticsCollector collector(
      [](std::size_t index, const test::CollectedRequest&) { return index % 3 == 2 ? 500 : 204; });

  test::OutputCapture capture;
  auto results = report_at_once(collector.endpoint(), 50, state.installer_dir());
  collector.set_rule(test::statuses_in_order({}));
  auto last = final_flush(collector, state.installer_dir());
  const auto output = capture.finish();

  for (auto& [remark, result] : results) {
    EXPECT_TRUE(result || result.error() == "track_install_event pending not fully flushed")
        << "case: " << remark << ": " << result.error();
  }
  auto received = remarks_received(collector);
  for (auto& [remark, result] : results) EXPECT_GE(received[remark], 1) << "case: " << remark << " never arrived";
  ASSERT_TRUE(last.has_value()) << last.error();
  EXPECT_TRUE(*last);
  EXPECT_EQ(read_bytes(pending_events_path(state.installer_dir())), std::nullopt) << "nothing may stay queued";
  EXPECT_EQ(output.find(kSecret), std::string::npos);
}

TEST(QueueConcurrency, FiftyReportsAgainstAHealthyCollectorArriveExactlyOnce) {
  StateDirFixture state;
  AnalyticsCollector collector;

  test::OutputCapture capture;
  auto results = report_at_once(collector.endpoint(), 50, state.installer_dir());
  capture.finish();

  auto received = remarks_received(collector);
  for (auto& [remark, result] : results) {
    EXPECT_TRUE(result.has_value()) << "case: " << remark << ": " << result.error();
    EXPECT_EQ(received[remark], 1) << "case: " << remark;
  }
  EXPECT_EQ(received.size(), 50u);
  EXPECT_EQ(read_bytes(pending_events_path(state.installer_dir())), std::nullopt);
}

TEST(QueueConcurrency, TwoProcessesReportingAtOnceLoseNothing) {
  StateDirFixture state;
  AnalyticsCollector collector;
  const int kPerProcess = 25;
  std::vector<std::unique_ptr<test::ChildProcess>> children;
  for (const char* prefix : {"a", "b"}) {
    children.push_back(std::make_unique<test::ChildProcess>(test::ChildProcess::Options{
        .argv = {VANTEL_TRACKING_CHILD, "report", collector.endpoint(), prefix, std::to_string(kPerProcess)},
        .set_env = {state.child_env()},
        .stdout_file = state.base() / (std::string(prefix) + ".out")}));
  }
  for (auto& child : children) {
    const int status = child->wait();
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "status " << status;
  }

  auto received = remarks_received(collector);
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kPerProcess; ++i) {
      const std::string remark = prefix + std::to_string(i);
      EXPECT_EQ(received[remark], 1) << "case: " << remark;
    }
    auto output = read_bytes(state.base() / (std::string(prefix) + ".out")).value_or("");
    for (const auto& line : test::split_lines(output)) {
      if (line.starts_with("result ")) {
        EXPECT_TRUE(line.ends_with(" ok")) << line;
      }
    }
  }
  EXPECT_EQ(read_bytes(pending_events_path(state.installer_dir())), std::nullopt);
}

// Kills per run of the test below. The default keeps a CTest run short;
// `./dev soak` asks for hundreds.
int kill_rounds() {
  const char* text = std::getenv("VANTEL_KILL_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 60;
}

// Where a round aims its kill. A kill lands a little after its cue, so the
// checks after it hold wherever it landed; the aims only make sure that kills
// land in every step of a queue-and-flush loop, not only in the longest one.
enum class Aim { Anywhere, DuringASend, InsideARewrite };

// The cue of a kill during a send: the how-manyth request after the start.
struct SendCue {
  explicit SendCue(int n) : requests_left(n) {}
  std::atomic<pid_t> child{0};
  std::atomic<int> requests_left;
  std::atomic<bool> killed{false};
};

// Whether the child has ended, without reaping it.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// Waits for the n-th event in `mask` on the file `name` in the directory that
// `watch` watches; false when none comes within the hang guard.
bool wait_for_file_events(int watch, const std::string& name, std::uint32_t mask, int n) {
  alignas(inotify_event) char buffer[4096];
  while (n > 0) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 30000) <= 0) return false;
    const ssize_t got = ::read(watch, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & mask) != 0 && event->len > 0 && name == event->name) --n;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return true;
}

TEST(QueueConcurrency, KillingAReporterAtRandomMomentsNeverTearsTheQueueOrLosesAQueuedPayload) {
  StateDirFixture state;
  // Runs of three failures, so that some lines outlast their three attempts
  // and flushes rewrite the queue rather than only remove it.
  AnalyticsCollector collector(
      [](std::size_t index, const test::CollectedRequest&) { return index % 7 < 3 ? 500 : 204; });
  const auto queue = pending_events_path(state.installer_dir());
  std::filesystem::create_directories(queue.parent_path());
  const std::string temp_name = "pending_events.jsonl.tmp";
  const auto temp_file = queue.parent_path() / temp_name;

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_ms(0, 40);
  std::uniform_int_distribution<int> cue(1, 4);
  std::set<std::string> queued;
  const int rounds = kill_rounds();
  std::map<Aim, int> aimed;
  int in_a_send = 0;         // kills made while the collector held a request
  int inside_a_rewrite = 0;  // kills that left a rewrite's temporary file behind
  for (int round = 0; round < rounds; ++round) {
    const Aim aim = static_cast<Aim>(round % 3);
    ++aimed[aim];
    const auto output_file = state.base() / ("round" + std::to_string(round) + ".out");
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, queue.parent_path().c_str(), IN_CREATE | IN_CLOSE_WRITE), 0);
    // Shared with the collector's thread, which may call a hook after the round.
    auto send_cue = std::make_shared<SendCue>(cue(random));
    if (aim == Aim::DuringASend) {
      // Runs after the collector recorded the request and before it answers:
      // the child dies waiting for the reply.
      // Requests the child makes before its pid is known do not count, and the
      // kill is recorded before it is made: the round may end the moment the
      // child is gone.
      collector.set_on_request([send_cue](const test::CollectedRequest&) {
        const pid_t child = send_cue->child.load();
        if (child > 0 && --send_cue->requests_left == 0) {
          send_cue->killed = true;
          ::kill(child, SIGKILL);
        }
      });
    }
    test::ChildProcess child(
        {.argv = {VANTEL_TRACKING_CHILD, "queue-loop", collector.endpoint(), "k" + std::to_string(round) + "-"},
         .set_env = {state.child_env()},
         .stdout_file = output_file});
    const pid_t pid = child.pid();
    send_cue->child = pid;
    if (aim == Aim::Anywhere) {
      // Counted from the child's first queued payload, so that slow start-ups
      // (sanitizers, a loaded machine) do not eat the window.
      for (int waited = 0; waited < 30000; ++waited) {
        if (read_bytes(output_file).value_or("").find("QUEUED ") != std::string::npos) break;
        std::this_thread::sleep_for(1ms);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    } else if (aim == Aim::InsideARewrite) {
      // Flushes rewrite through the temporary file: kill while it is written,
      // or once it is whole and about to replace the queue.
      const std::uint32_t moment = random() % 2 == 0 ? IN_CREATE : IN_CLOSE_WRITE;
      EXPECT_TRUE(wait_for_file_events(watch, temp_name, moment, cue(random))) << "round " << round << ": no rewrite";
    } else {
      for (int waited = 0; waited < 30000 && !has_ended(pid); ++waited) std::this_thread::sleep_for(1ms);
    }
    ::kill(pid, SIGKILL);
    const int status = child.wait();
    collector.set_on_request({});
    if (send_cue->killed) ++in_a_send;
    ::close(watch);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ", status " << status;

    for (const auto& line : test::split_lines(read_bytes(output_file).value_or(""))) {
      if (line.starts_with("QUEUED ")) queued.insert(line.substr(7));
    }
    const auto content = read_bytes(queue).value_or("");
    ASSERT_TRUE(content.empty() || content.ends_with("\n"))
        << "seed " << seed << ", round " << round << ": the queue ends in a torn line";
    std::set<std::string> distinct;
    for (const auto& line : test::split_lines(content)) {
      EXPECT_TRUE(read_payload(line).has_value()) << "seed " << seed << ", round " << round << ": " << line;
      EXPECT_TRUE(distinct.insert(line).second) << "seed " << seed << ", round " << round << " twice: " << line;
    }
    if (std::filesystem::remove(temp_file)) ++inside_a_rewrite;
  }
  std::cout << rounds << " kills: " << aimed[Aim::Anywhere] << " at random moments, " << in_a_send << " during a send, "
            << aimed[Aim::InsideARewrite] << " aimed at a rewrite, of which " << inside_a_rewrite
            << " landed inside one\n";
  EXPECT_EQ(in_a_send, aimed[Aim::DuringASend]) << "seed " << seed;
  // Long runs must have reached the step that could tear the file.
  if (rounds >= 200) {
    EXPECT_GT(inside_a_rewrite, 0) << "seed " << seed;
  }

  collector.set_rule(test::statuses_in_order({}));
  test::OutputCapture capture;
  auto last = final_flush(collector, state.installer_dir());
  capture.finish();
  ASSERT_TRUE(last.has_value()) << last.error();
  EXPECT_EQ(read_bytes(queue), std::nullopt) << "everything queued went out";
  EXPECT_EQ(read_bytes(rejected_events_path(state.installer_dir())), std::nullopt) << "no line was torn";
  EXPECT_EQ(read_bytes(queue.parent_path() / "pending_events.sent"), std::nullopt) << "no sent marker is left";

  ASSERT_FALSE(queued.empty());
  auto received = remarks_received(collector);
  for (const auto& remark : queued) EXPECT_GE(received[remark], 1) << "seed " << seed << ": lost " << remark;
}

}  // namespace
}  // namespace vantel::tracking
