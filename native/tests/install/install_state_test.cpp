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
