#include "install/install_state.hpp"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace vantel::install {
namespace {

using namespace std::chrono_literals;

// Nothing is recorded before the download phase; a version-less begin records
// an empty version, not none.
TEST(InstallState, BeginWithoutVersionStoresEmptyVersionAndZeroProgress) {
  InstallState state;
  auto before = state.snapshot();
  EXPECT_FALSE(before.version);
  EXPECT_FALSE(before.start_time);
  EXPECT_FALSE(before.finished);

  platform::Instant start{10s};
  state.begin_download_phase(start, "");
  auto snapshot = state.snapshot();
  ASSERT_TRUE(snapshot.version);
  EXPECT_EQ(*snapshot.version, "");
  EXPECT_EQ(snapshot.start_time, start);
  EXPECT_EQ(state.status().percent, 0.0);
  EXPECT_EQ(state.status().phase, InstallPhase::Downloading);
}

TEST(InstallState, SecondBeginReplacesTheFirstRunAndClearsFinished) {
  InstallState state;
  state.begin_checking();
  state.begin_download_phase(platform::Instant{1s}, "2.4.1.");
  ASSERT_TRUE(state.show_download_progress(375, 1000));
  state.mark_finished();

  state.begin_checking();
  state.begin_download_phase(platform::Instant{5s}, "3.0.");
  auto snapshot = state.snapshot();
  EXPECT_EQ(snapshot.start_time, platform::Instant{5s});
  EXPECT_EQ(snapshot.version, "3.0.");
  EXPECT_EQ(state.status().percent, 0.0);
  EXPECT_FALSE(snapshot.finished);
}

// A retry wait shows as the retrying phase with its countdown and gives back
// the phase from before it; a failure ends any wait.
TEST(InstallState, StatusFollowsTransferRetryAndFailure) {
  InstallState state;
  std::vector<InstallStatus> heard;
  state.set_listener({.status = [&](const InstallStatus& status) { heard.push_back(status); }});

  state.set_retry_wait(RetryWait{2, 5, 2, 0});  // the version lookup's wait
  state.set_retry_wait(RetryWait{2, 5, 1, 0});
  state.set_retry_wait(std::nullopt);
  state.begin_download_phase(platform::Instant{1s}, "2.4.1.");
  state.record_transfer(400, 1000);
  state.set_retry_wait(RetryWait{3, 5, 4, 400});
  state.set_retry_wait(std::nullopt);
  ASSERT_TRUE(state.show_download_progress(500, 1000));
  state.set_retry_wait(RetryWait{4, 5, 8, 500});
  state.record_failure(Failure{FailureKind::Space, 600, 100});

  const std::vector<std::pair<InstallPhase, std::optional<long long>>> expected{
      {InstallPhase::Retrying, 2},     {InstallPhase::Retrying, 1},     {InstallPhase::Checking, {}},
      {InstallPhase::Downloading, {}}, {InstallPhase::Downloading, {}}, {InstallPhase::Retrying, 4},
      {InstallPhase::Downloading, {}}, {InstallPhase::Downloading, {}}, {InstallPhase::Retrying, 8},
      {InstallPhase::Failed, {}},
  };
  ASSERT_EQ(heard.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(heard[i].phase, expected[i].first) << "change " << i;
    EXPECT_EQ(heard[i].retry ? std::optional(heard[i].retry->seconds_left) : std::nullopt, expected[i].second)
        << "change " << i;
  }
  EXPECT_EQ(heard[4].bytes, 400u);
  EXPECT_EQ(heard[4].total, 1000u);
  EXPECT_EQ(heard[4].percent, 40.0) << "the bar matches the bytes before the first progress event";
  EXPECT_EQ(heard[5].retry->resume_from, 400u);
  EXPECT_EQ(heard[7].percent, 50.0);
  EXPECT_EQ(heard[7].bytes, 500u);
  EXPECT_EQ(heard[9].failure, (Failure{FailureKind::Space, 600, 100}));
  EXPECT_EQ(failure_kind_name(FailureKind::PromptCancelled), "prompt_cancelled");
}

// Readers on other threads only ever see whole begin writes: version and
// start_time present together.
TEST(InstallState, ConcurrentReadersSeeConsistentSnapshots) {
  auto state = std::make_shared<InstallState>();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      state->begin_download_phase(platform::Instant{std::chrono::seconds(i)}, std::to_string(i));
      (void)state->show_download_progress(static_cast<std::uint64_t>(i % 100), 100);
    }
    stop = true;
  });
  while (!stop) {
    auto s = state->snapshot();
    ASSERT_EQ(s.version.has_value(), s.start_time.has_value());
    if (s.start_time) {
      ASSERT_EQ(*s.version, std::to_string(s.start_time->time_since_epoch() / 1s));
    }
  }
  writer.join();
}

// The listener hears each status that differs from the one before, in order;
// a change to the same value is not sent again, while each share shown is
// heard, before its status. After the download the bar is full.
TEST(InstallState, StatusListenerHearsEachRealChangeOnce) {
  InstallState state;
  std::vector<std::string> heard;
  state.set_listener({.progress = [&](double percent) -> Result<void> {
                        heard.push_back("progress " + nlohmann::json(percent).dump());
                        return {};
                      },
                      .status = [&](const InstallStatus& status) { heard.push_back(to_json(status).dump()); }});
  ASSERT_TRUE(state.show_download_progress(1000, 8000));
  ASSERT_TRUE(state.show_download_progress(1000, 8000));
  state.begin_install_step(InstallPhase::Verifying);
  state.begin_install_step(InstallPhase::Verifying);
  EXPECT_EQ(heard,
            (std::vector<std::string>{
                "progress 12.5",
                R"({"phase":"downloading","percent":12.5,"bytes":1000,"total":8000,"retry":null,"failure":null})",
                "progress 12.5",
                R"({"phase":"verifying","percent":100.0,"bytes":1000,"total":8000,"retry":null,"failure":null})",
            }));
  EXPECT_EQ(state.status().phase, InstallPhase::Verifying);
}

// A share that cannot be shown leaves the status as it was and hands the
// listener's error back.
TEST(InstallState, ProgressThatCannotBeShownChangesNothing) {
  InstallState state;
  std::vector<InstallStatus> heard;
  state.set_listener({.progress = [](double) -> Result<void> { return fail("window is gone"); },
                      .status = [&](const InstallStatus& status) { heard.push_back(status); }});
  state.record_transfer(100, 1000);
  auto shown = state.show_download_progress(500, 1000);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "window is gone");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(state.status(), heard.front());
  EXPECT_EQ(state.status().bytes, 100u);
}

// A second begin is refused while the first flow holds the gate, and end_flow opens it again.
// Without the end_flow call no later flow could start.
TEST(InstallState, OneFlowAtATime) {
  InstallState state;
  EXPECT_TRUE(state.try_begin_flow());
  EXPECT_FALSE(state.try_begin_flow());
  state.end_flow();
  EXPECT_TRUE(state.try_begin_flow());
}

}  // namespace
}  // namespace vantel::install
