#include "install/install_flow.hpp"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

#include "install/exit_holds.hpp"
#include "support/analytics_collector.hpp"
#include "support/files.hpp"
#include "support/install_flow_fixture.hpp"
#include "support/output_capture.hpp"
#include "support/recording_window.hpp"

namespace vantel::install {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The eid and remark of each report the collector received, in order.
std::vector<std::pair<std::string, std::string>> reports(const test::AnalyticsCollector& collector) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& body : collector.bodies()) {
    auto params = nlohmann::json::parse(body)["events"][0]["params"];
    out.emplace_back(params["eid"], params["remark"]);
  }
  return out;
}

// The whole flow against loopback servers, the fake macOS tools and private
// /Volumes and /Applications, on the real clock.
class InstallFlow : public test::InstallFlowFixture {
 protected:
  InstallFlow() : InstallFlowFixture("vantel-flow", Time::real) {}

  struct Lines {
    Result<void> result;
    std::vector<std::string> lines;
  };

  Lines run_download_app() {
    auto run = run_flow();
    return {std::move(run.result), test::split_lines(run.output)};
  }

  // Every status the page would hear, from now on.
  void record_statuses() {
    m_state->set_listener([this](const InstallStatus& status) {
      std::lock_guard lock(m_mutex);
      m_statuses.push_back(status);
    });
  }

  // The phases heard, each once per stretch.
  std::vector<std::string_view> phases_heard() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string_view> phases;
    for (const auto& status : m_statuses) {
      if (phases.empty() || phases.back() != phase_name(status.phase)) phases.push_back(phase_name(status.phase));
    }
    return phases;
  }

  std::vector<InstallStatus> statuses() {
    std::lock_guard lock(m_mutex);
    return m_statuses;
  }

  std::vector<InstallStatus> m_statuses;
};

// Lines of `lines` that start with one of `prefixes`, in order.
std::vector<std::string> milestones(const std::vector<std::string>& lines) {
  static const std::vector<std::string> kPrefixes = {
      "[RUST] ",        "channel:",  "实际下载地址: ", "下载完成: ", "[TRACK] installer_success",
      "开始自动安装: ", "应用已启动"};
  std::vector<std::string> out;
  for (const auto& line : lines)
    for (const auto& prefix : kPrefixes)
      if (line.starts_with(prefix)) {
        out.push_back(line);
        break;
      }
  return out;
}

TEST_F(InstallFlow, SuccessfulRunReportsDownloadsInstallsAndCloses) {
  publish("Vantel-2.4.1.dmg");
  auto run = run_download_app();
  ASSERT_TRUE(run.result) << run.result.error();

  const std::string package = (m_scratch / "tmp/Vantel-2.4.1.dmg").string();
  EXPECT_EQ(milestones(run.lines), (std::vector<std::string>{
                                       "[RUST] download_app 调用开始",
                                       "channel:facebook",
                                       "实际下载地址: " + m_download_url,
                                       "下载完成: \"" + package + "\"",
                                       "[TRACK] installer_success confirmed",
                                       "[RUST] download_app 执行完成",
                                       "开始自动安装: \"" + package + "\"",
                                       "应用已启动",
                                       "[RUST] install_success",
                                   }));
  EXPECT_EQ(campaigns(), std::vector<std::string>{"facebook"});
  EXPECT_TRUE(fs::exists("/Applications/Vantel.app/Contents/Info.plist"));
  // open is started, not waited for.
  for (int i = 0; i < 100 && test::read_file(open_log()).empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(test::read_file(open_log()), "/Applications/Vantel.app\n");
  EXPECT_EQ(m_window->close_requests(), 1);
  auto progress = m_window->payloads("download_progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100.0);

  auto state = m_state->snapshot();
  EXPECT_TRUE(state.finished);
  EXPECT_EQ(state.version, "2.4.1.");
  EXPECT_EQ(state.progress, 100.0);

  auto sent = reports(m_collector);
  ASSERT_EQ(sent.size(), 2u);
  // The start report runs beside the download, so only its presence is fixed.
  EXPECT_THAT(sent, testing::Contains(std::pair<std::string, std::string>{"installer_start", "version=2.4.1."}));
  EXPECT_THAT(
      sent, testing::Contains(std::pair<std::string, std::string>{"installer_success", "duration=0s, version=2.4.1."}));
}

TEST_F(InstallFlow, StatusFollowsTheRunWithTheBarFullAfterTheDownload) {
  publish("Vantel-2.4.1.dmg");
  record_statuses();
  auto run = run_download_app();
  ASSERT_TRUE(run.result) << run.result.error();

  EXPECT_EQ(phases_heard(), (std::vector<std::string_view>{"downloading", "verifying", "installing", "opening"}));
  const auto heard = statuses();
  const auto size = fs::file_size(built_package("Vantel-2.4.1.dmg"));
  auto last_download = std::find_if(heard.rbegin(), heard.rend(),
                                    [](const InstallStatus& s) { return s.phase == InstallPhase::Downloading; });
  ASSERT_NE(last_download, heard.rend());
  EXPECT_EQ(last_download->bytes, size);
  EXPECT_EQ(last_download->total, size);
  EXPECT_EQ(last_download->percent, 100.0);
  for (const auto& status : heard) {
    EXPECT_FALSE(status.retry) << to_json(status).dump();
    EXPECT_FALSE(status.failure) << to_json(status).dump();
    if (status.phase != InstallPhase::Downloading) {
      EXPECT_EQ(status.percent, 100.0) << to_json(status).dump();
    }
  }
  EXPECT_EQ(to_json(m_state->status()).dump(), to_json(heard.back()).dump());
}

TEST_F(InstallFlow, FailedLookupShowsAFailureAndASecondRunStartsAfresh) {
  publish("Vantel-2.4.1.dmg");
  set_version_reply(500, "{}");
  record_statuses();
  auto failed = run_download_app();
  ASSERT_FALSE(failed.result);
  EXPECT_EQ(to_json(m_state->status()).dump(), R"({"phase":"failed","percent":0.0,"bytes":0,"total":null,"retry":null,)"
                                               R"("failure":{"kind":"server","needed_bytes":null,"free_bytes":null}})");

  set_version_reply(200, "");
  auto second = run_download_app();
  ASSERT_TRUE(second.result) << second.result.error();
  // Each wait before another lookup shows as retrying and gives back checking.
  EXPECT_EQ(phases_heard(), (std::vector<std::string_view>{"retrying", "checking", "retrying", "checking", "retrying",
                                                           "checking", "retrying", "checking", "failed", "checking",
                                                           "downloading", "verifying", "installing", "opening"}));
  EXPECT_EQ(campaigns(), std::vector<std::string>(6, "facebook")) << "five lookups, then one";
}

TEST_F(InstallFlow, SecondRunDuringARunIsRefusedWithoutOutputOrReports) {
  set_download_url(broken_download_url());
  m_settings.network.max_download_attempts = 1;  // the first run ends at the break
  std::thread first([this] { (void)download_app(m_window, m_state, m_settings); });
  bool downloading = false;
  for (int i = 0; i < 600 && !downloading; ++i) {
    downloading = m_state->status().phase == InstallPhase::Downloading;
    if (!downloading) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(downloading) << "the first run never reached its download";

  test::OutputCapture capture;
  auto second = download_app(m_window, m_state, m_settings);
  const std::string printed = capture.finish();
  first.join();
  m_state->exit_holds().wait(20s);

  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), kFlowAlreadyRunning);
  EXPECT_EQ(printed.find("[RUST] download_app 调用开始"), std::string::npos) << printed;
  EXPECT_EQ(campaigns().size(), 1u);
  auto sent = reports(m_collector);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(std::ranges::count_if(sent, [](const auto& r) { return r.first == "installer_fail"; }), 1);
  EXPECT_EQ(m_state->status().phase, InstallPhase::Failed);
}

TEST_F(InstallFlow, AddressWithoutVersionGivesEmptyStartRemarkAndDurationOnlySuccess) {
  publish("Vantel.dmg");
  auto run = run_download_app();
  ASSERT_TRUE(run.result) << run.result.error();
  EXPECT_EQ(m_state->snapshot().version, "");
  auto sent = reports(m_collector);
  EXPECT_THAT(sent, testing::Contains(std::pair<std::string, std::string>{"installer_start", ""}));
  EXPECT_THAT(sent, testing::Contains(std::pair<std::string, std::string>{"installer_success", "duration=0s"}));
}

TEST_F(InstallFlow, VersionLookupFailureLeavesStateUntouchedAndReportsThreeParts) {
  set_version_reply(404, "<html><body>Not Found</body></html>");
  auto run = run_download_app();
  ASSERT_FALSE(run.result);
  EXPECT_TRUE(run.result.error().starts_with("解析版本接口响应失败: ")) << run.result.error();

  auto state = m_state->snapshot();
  EXPECT_FALSE(state.start_time);
  EXPECT_FALSE(state.version);
  EXPECT_FALSE(state.progress);
  EXPECT_FALSE(state.finished);
  EXPECT_EQ(m_window->close_requests(), 0);
  EXPECT_EQ(reports(m_collector),
            (std::vector<std::pair<std::string, std::string>>{
                {"installer_fail", "Error_Code=unknown; Error_Message=" + run.result.error() + "; Progress=0.00"}}));
}

TEST_F(InstallFlow, DownloadBrokenPartWayReportsProgressDurationAndVersion) {
  set_download_url(broken_download_url());
  m_settings.network.max_download_attempts = 1;  // the remark of the first break
  auto run = run_download_app();
  ASSERT_FALSE(run.result);
  EXPECT_TRUE(run.result.error().starts_with("读取流失败: ")) << run.result.error();
  EXPECT_EQ(m_state->snapshot().progress, 37.5);
  EXPECT_FALSE(m_state->snapshot().finished);

  auto sent = reports(m_collector);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_THAT(sent, testing::Contains(std::pair<std::string, std::string>{"installer_start", "version=2.1.0."}));
  EXPECT_THAT(sent, testing::Contains(std::pair<std::string, std::string>{
                        "installer_fail", "Error_Code=unknown; Error_Message=" + run.result.error() +
                                              "; Progress=37.50; Duration=12s; version=2.1.0."}));
}

TEST_F(InstallFlow, InstallationFailureAfterDownloadReportsSuccessThenFailure) {
  publish("Vantel-2.4.1.DMG");
  auto run = run_download_app();
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error(), "不支持的安装包类型: Some(\"DMG\")");
  EXPECT_TRUE(m_state->snapshot().finished);
  EXPECT_EQ(m_window->close_requests(), 0);

  auto sent = reports(m_collector);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_THAT((std::vector{sent[0].first, sent[1].first}), testing::Contains("installer_success"));
  EXPECT_EQ(sent.back().first, "installer_fail");
  EXPECT_EQ(sent.back().second,
            "Error_Code=unknown; Error_Message=不支持的安装包类型: Some(\"DMG\"); "
            "Progress=100.00; version=2.4.1.");
}

// An image that does not attach is a damaged download: the page is told so,
// and the next run ("Try again") fetches the package anew instead of using
// the file it left.
TEST_F(InstallFlow, DamagedImageIsFetchedAnewByTheNextRun) {
  set_download_url(m_server.url("/packages/Vantel-2.4.1.dmg"));  // not published: 64 bytes of junk
  auto first = run_download_app();
  ASSERT_FALSE(first.result);
  EXPECT_TRUE(first.result.error().starts_with("挂载失败: ")) << first.result.error();
  ASSERT_TRUE(m_state->status().failure);
  EXPECT_EQ(m_state->status().failure->kind, FailureKind::Damaged);
  EXPECT_THAT(first.lines, testing::Contains("[RUST] 失败类型: damaged"));

  publish("Vantel-2.4.1.dmg");
  auto second = run_download_app();
  ASSERT_TRUE(second.result) << second.result.error();
  EXPECT_THAT(second.lines, testing::Not(testing::Contains(testing::StartsWith("使用已下载的安装包: "))));
  EXPECT_EQ(test::read_file(tmpdir() / "Vantel-2.4.1.dmg"), test::read_file(built_package("Vantel-2.4.1.dmg")));
  EXPECT_EQ(test::read_file(open_log()), "/Applications/Vantel.app\n");
}

TEST_F(InstallFlow, UndeliverableSuccessReportIsQueuedAndInstallationGoesOn) {
  publish("Vantel-2.4.1.dmg");
  m_collector.set_rule([](size_t, const test::CollectedRequest&) { return 503; });
  auto run = run_download_app();
  ASSERT_TRUE(run.result) << run.result.error();
  EXPECT_THAT(run.lines,
              testing::Contains("[TRACK] installer_success queued (will retry), err=track_install_event pending "
                                "not fully flushed"));
  EXPECT_TRUE(fs::exists("/Applications/Vantel.app"));
  EXPECT_TRUE(fs::exists(m_state_dir.installer_dir() / "pending_events.jsonl"));
}

// The collector accepts connections and never answers: the flow waits for the
// success report only within its budget, installs, and both reports stay
// queued in the order they were made.
TEST_F(InstallFlow, CollectorThatNeverAnswersDoesNotHoldUpTheInstallation) {
  publish("Vantel-2.4.1.dmg");
  test::SilentListener silent;
  m_settings.tracking.collect_endpoint = silent.endpoint();
  m_settings.tracking.retry.limits = {1s, 1s};
  m_settings.success_report_budget = 100ms;
  auto run = run_download_app();
  ASSERT_TRUE(run.result) << run.result.error();

  EXPECT_EQ(milestones(run.lines), (std::vector<std::string>{
                                       "[RUST] download_app 调用开始",
                                       "channel:facebook",
                                       "实际下载地址: " + m_download_url,
                                       "下载完成: \"" + (m_scratch / "tmp/Vantel-2.4.1.dmg").string() + "\"",
                                       "[TRACK] installer_success queued (will retry), err=track_install_event "
                                       "pending not fully flushed",
                                       "[RUST] download_app 执行完成",
                                       "开始自动安装: \"" + (m_scratch / "tmp/Vantel-2.4.1.dmg").string() + "\"",
                                       "应用已启动",
                                       "[RUST] install_success",
                                   }));
  EXPECT_TRUE(fs::exists("/Applications/Vantel.app/Contents/Info.plist"));
  std::vector<std::string> queued_eids;
  for (const auto& line : test::split_lines(test::read_file(m_state_dir.installer_dir() / "pending_events.jsonl"))) {
    queued_eids.push_back(nlohmann::json::parse(line)["events"][0]["params"]["eid"]);
  }
  EXPECT_EQ(queued_eids, (std::vector<std::string>{"installer_start", "installer_success"}));
}

// The start report is queued before the download begins, so however its
// delivery races the flow, the collector hears start before success, run
// after run.
TEST_F(InstallFlow, ReportsArriveInTheOrderTheyWereMadeOverManyQuickRuns) {
  publish("Vantel-2.4.1.dmg");
  constexpr int kRuns = 8;
  for (int i = 0; i < kRuns; ++i) {
    m_window = std::make_shared<test::RecordingWindow>();
    m_state = std::make_shared<InstallState>();
    auto run = run_download_app();
    ASSERT_TRUE(run.result) << "run " << i << ": " << run.result.error();
  }
  std::vector<std::string> eids;
  for (const auto& [eid, remark] : reports(m_collector)) eids.push_back(eid);
  std::vector<std::string> expected;
  for (int i = 0; i < kRuns; ++i) {
    expected.push_back("installer_start");
    expected.push_back("installer_success");
  }
  EXPECT_EQ(eids, expected);
}

TEST_F(InstallFlow, FailedCloseRequestEndsTheFlowWithItsText) {
  publish("Vantel-2.4.1.dmg");
  m_window->fail_close("window is gone");
  auto run = run_download_app();
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error(), "关闭窗口失败: window is gone");
}

}  // namespace
}  // namespace vantel::install
