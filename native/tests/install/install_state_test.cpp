#include "install/install_state.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vantel {
namespace {

using namespace std::chrono_literals;

TEST(InstallState, StartsWithNothingRecorded) {
  InstallState state;
  auto snapshot = state.snapshot();
  EXPECT_FALSE(snapshot.progress);
  EXPECT_FALSE(snapshot.version);
  EXPECT_FALSE(snapshot.start_time);
  EXPECT_FALSE(snapshot.finished);
}

TEST(InstallState, BeginWithoutVersionStoresEmptyVersionAndZeroProgress) {
  InstallState state;
  platform::Instant start{10s};
  state.begin_download_phase(start, "");
  auto snapshot = state.snapshot();
  ASSERT_TRUE(snapshot.version);
  EXPECT_EQ(*snapshot.version, "");
  EXPECT_EQ(snapshot.start_time, start);
  EXPECT_EQ(snapshot.progress, 0.0);
}

TEST(InstallState, SecondBeginReplacesTheFirstRunAndClearsFinished) {
  InstallState state;
  state.begin_download_phase(platform::Instant{1s}, "2.4.1.");
  state.record_progress(37.5);
  state.mark_finished();

  state.begin_download_phase(platform::Instant{5s}, "3.0.");
  auto snapshot = state.snapshot();
  EXPECT_EQ(snapshot.start_time, platform::Instant{5s});
  EXPECT_EQ(snapshot.version, "3.0.");
  EXPECT_EQ(snapshot.progress, 0.0);
  EXPECT_FALSE(snapshot.finished);
}

// The listener hears every change after it is made, and may read the state
// (it runs outside the lock).
TEST(InstallState, ListenerSeesEachChangeAsItIsMade) {
  InstallState state;
  std::vector<InstallState::Snapshot> heard;
  state.set_listener([&] { heard.push_back(state.snapshot()); });

  state.begin_download_phase(platform::Instant{1s}, "2.4.1.");
  state.set_retry_wait(RetryWait{2, 5, 4, 0});
  state.set_retry_wait(std::nullopt);
  state.record_transfer(400, 1000);
  state.record_progress(50.0, 500, 1000);
  state.record_failure(Failure{FailureKind::Space, 600, 100});
  state.mark_finished();

  ASSERT_EQ(heard.size(), 7u);
  EXPECT_EQ(heard[0].version, "2.4.1.");
  ASSERT_TRUE(heard[1].transfer.retry);
  EXPECT_EQ(heard[1].transfer.retry->attempt, 2);
  EXPECT_EQ(heard[1].transfer.retry->seconds_left, 4);
  EXPECT_FALSE(heard[2].transfer.retry);
  EXPECT_EQ(heard[3].transfer.bytes, 400u);
  EXPECT_EQ(heard[3].transfer.total, 1000u);
  EXPECT_EQ(heard[4].progress, 50.0);
  EXPECT_EQ(heard[4].transfer.bytes, 500u);
  ASSERT_TRUE(heard[5].transfer.failure);
  EXPECT_EQ(heard[5].transfer.failure->kind, FailureKind::Space);
  EXPECT_EQ(heard[5].transfer.failure->needed_bytes, 600u);
  EXPECT_TRUE(heard[6].finished);
  EXPECT_EQ(failure_kind_name(FailureKind::PromptCancelled), "prompt_cancelled");
}

// Readers on other threads only ever see whole begin writes: version and
// start_time present together, progress present with them.
TEST(InstallState, ConcurrentReadersSeeConsistentSnapshots) {
  auto state = std::make_shared<InstallState>();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      state->begin_download_phase(platform::Instant{std::chrono::seconds(i)}, std::to_string(i));
      state->record_progress(i % 100);
    }
    stop = true;
  });
  while (!stop) {
    auto s = state->snapshot();
    ASSERT_EQ(s.version.has_value(), s.start_time.has_value());
    if (s.start_time) {
      ASSERT_TRUE(s.progress);
      ASSERT_EQ(*s.version, std::to_string(s.start_time->time_since_epoch() / 1s));
    }
  }
  writer.join();
}

}  // namespace
}  // namespace vantel
