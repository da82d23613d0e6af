/*
 * Runs the complete installer flow (version lookup, download, verification, installation, launch,
 * window close) and checks it from the outside. A test first sets up what the servers answer and
 * which settings apply, then calls run_download_app, then compares the printed lines, the statuses
 * heard, the reports collected and the files left on disk. Window, state and collector live as
 * long as the test unless it replaces them, so a second run in the same test sees what the first
 * one left; the tests that loop over machine setups call reset_machine to start clean. Tests that
 * act as a second user switch to uid 65534 and so need the privilege to change user.
 */
#include "install/install_flow.hpp"

#include <algorithm>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "install/exit_holds.hpp"
#include "platform/unique_fd.hpp"
#include "platform/utf8_text.hpp"
#include "support/analytics_collector.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/install_flow_fixture.hpp"
#include "support/mp_rules.hpp"
#include "support/output_capture.hpp"
#include "support/page_events.hpp"
#include "support/recording_window.hpp"
#include "support/scoped_env.hpp"

namespace vantel::install {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The eid and remark of each report the collector received, in order.
std::vector<std::pair<std::string, std::string>> reports(const test::AnalyticsCollector& collector) {
  // Reads only the first event of each body, so a body that carried several events would show up
  // here as one report. A body that is not JSON, or whose eid or remark is not a string, throws
  // and fails the test.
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

  // Outcome of one run together with what it printed, split into lines so that tests can match
  // whole lines instead of searching one long text.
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
    // Has to be called before the run, because statuses sent earlier are not replayed. The
    // listener belongs to the current m_state and captures this; a test that puts a new
    // InstallState in place has to register again.
    auto listener = test::page_events_to(m_window);
    listener.status = [this](const InstallStatus& status) {
      // m_mutex guards m_statuses: the listener appends under it and both readers below take it
      // too, so statuses may arrive from another thread while a test reads.
      std::lock_guard lock(m_mutex);
      m_statuses.push_back(status);
    };
    m_state->set_listener(std::move(listener));
  }

  // The phases heard, each once per stretch.
  std::vector<std::string_view> phases_heard() {
    // Collapses neighbours only: downloading, downloading, verifying gives two entries, while a
    // phase that comes back later is listed again, as checking is between retries. The views point
    // at the text phase_name returns, not at m_statuses, so they stay usable after the lock is
    // released.
    std::lock_guard lock(m_mutex);
    std::vector<std::string_view> phases;
    for (const auto& status : m_statuses) {
      if (phases.empty() || phases.back() != phase_name(status.phase)) phases.push_back(phase_name(status.phase));
    }
    return phases;
  }

  // Returns a copy made under the lock, so the caller can iterate without holding m_mutex.
  std::vector<InstallStatus> statuses() {
    std::lock_guard lock(m_mutex);
    return m_statuses;
  }

  // Guarded by m_mutex and not cleared between runs: a test with two runs sees the statuses of
  // both in one sequence.
  std::vector<InstallStatus> m_statuses;
};

// Lines of `lines` that start with one of `prefixes`, in order.
std::vector<std::string> milestones(const std::vector<std::string>& lines) {
  // The only report line kept is the one for installer_success, whose place in the flow is fixed.
  // The prefix stops before the outcome, so it matches both the confirmed and the queued form. A
  // line that reports a failure kind also begins with "[RUST] " and would be kept.
  static const std::vector<std::string> kPrefixes = {
      "[RUST] ",        "channel:",  "实际下载地址: ", "下载完成: ", "[TRACK] installer_success",
      "开始自动安装: ", "应用已启动"};
  std::vector<std::string> out;
  for (const auto& line : lines)
    for (const auto& prefix : kPrefixes)
      if (line.starts_with(prefix)) {
        out.push_back(line);
        // One match is enough; without the break a line that fitted two prefixes would be listed
        // twice.
        break;
      }
  return out;
}

TEST_F(InstallFlow, SuccessfulRunReportsDownloadsInstallsAndCloses) {
  publish("Vantel-2.4.1.dmg");
  auto run = run_download_app();
  ASSERT_TRUE(run.result) << run.result.error();

  const std::string package = (m_scratch / "tmp/Vantel-2.4.1.dmg").string();
  // Compares the whole list, so an extra, absent or reordered milestone fails. The order matters:
  // the success report is settled after the download and before the installation begins.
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
  // Exact equality also shows that the application was opened once and with no other arguments.
  EXPECT_EQ(test::read_file(open_log()), "/Applications/Vantel.app\n");
  EXPECT_EQ(m_window->close_requests(), 1);
  auto progress = m_window->payloads("download_progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100.0);

  auto state = m_state->snapshot();
  EXPECT_TRUE(state.finished);
  // The version taken from the address keeps the dot before the extension: Vantel-2.4.1.dmg gives
  // "2.4.1.", not "2.4.1". The remarks below carry the same text, so trimming the dot would change
  // what is reported.
  EXPECT_EQ(state.version, "2.4.1.");
  EXPECT_EQ(m_state->status().percent, 100.0);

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

  // No checking entry comes first here, although a lookup is made: the first lookup of a fresh
  // state is not heard as a change. After a failure it is, as the next test expects.
  EXPECT_EQ(phases_heard(), (std::vector<std::string_view>{"downloading", "verifying", "installing", "opening"}));
  const auto heard = statuses();
  const auto size = fs::file_size(built_package("Vantel-2.4.1.dmg"));
  // Searches from the back because earlier downloading statuses hold partial counts; only the last
  // one has to show the full size.
  auto last_download = std::find_if(heard.rbegin(), heard.rend(),
                                    [](const InstallStatus& s) { return s.phase == InstallPhase::Downloading; });
  ASSERT_NE(last_download, heard.rend());
  EXPECT_EQ(last_download->bytes, size);
  EXPECT_EQ(last_download->total, size);
  EXPECT_EQ(last_download->percent, 100.0);
  for (const auto& status : heard) {
    EXPECT_FALSE(status.retry) << to_json(status).dump();
    EXPECT_FALSE(status.failure) << to_json(status).dump();
    // The bar may stand anywhere while downloading, but from verifying onwards it has to stay at
    // 100 and not drop back when the phase changes.
    if (status.phase != InstallPhase::Downloading) {
      EXPECT_EQ(status.percent, 100.0) << to_json(status).dump();
    }
  }
  // Compares the JSON text, so the last status pushed to the listener and the one a caller can ask
  // for have to agree in everything to_json writes.
  EXPECT_EQ(to_json(m_state->status()).dump(), to_json(heard.back()).dump());
}

TEST_F(InstallFlow, FailedLookupShowsAFailureAndASecondRunStartsAfresh) {
  publish("Vantel-2.4.1.dmg");
  set_version_reply(500, "{}");
  record_statuses();
  auto failed = run_download_app();
  ASSERT_FALSE(failed.result);
  // Comparing the full text fixes the field order and the explicit nulls as well: total is null
  // because no download began, and retry is null because the waiting is over once the run has
  // failed.
  EXPECT_EQ(to_json(m_state->status()).dump(),
            R"({"phase":"failed","percent":0.0,"bytes":0,"total":null,"retry":null,)"
            R"("failure":{"kind":"server","needed_bytes":null,"free_bytes":null,"repeated":false}})");

  set_version_reply(200, "");
  auto second = run_download_app();
  ASSERT_TRUE(second.result) << second.result.error();
  // Each wait before another lookup shows as retrying and gives back checking.
  EXPECT_EQ(phases_heard(), (std::vector<std::string_view>{"retrying", "checking", "retrying", "checking", "retrying",
                                                           "checking", "retrying", "checking", "failed", "checking",
                                                           "downloading", "verifying", "installing", "opening"}));
  // The 500 reply is tried again: one lookup plus one after each of the four retrying phases makes
  // five, and the second run succeeds with its first, so 5 + 1 = 6 requests carry the campaign.
  EXPECT_EQ(campaigns(), std::vector<std::string>(6, "facebook")) << "five lookups, then one";
}

// A run cut short with the app hidden aside: the next run puts it back
// first, so the user has it again even when that run gets no further.
TEST_F(InstallFlow, AppHiddenAsideByAnEarlierRunIsBackEvenWhenTheRunFails) {
  // Supplies a process id that belonged to a real process which has already ended and been waited
  // for. The directory name below carries it, so the hidden copy looks like one whose installer is
  // gone rather than one still in use.
  test::ChildProcess gone({.argv = {"/bin/true"}});
  (void)gone.wait();
  const fs::path aside = "/Applications/.Vantel.app.previous-" + std::to_string(gone.pid());
  fs::create_directories(aside / "Contents/Resources");
  // Version 1.0.0 marks the old application, so the check at the end can tell a restored copy from
  // a newly installed one.
  test::write_bytes(aside / "Contents/Resources/version.txt", "1.0.0\n");
  // The lookup fails, so this run has nothing to install, and an application in /Applications
  // afterwards can only be the one moved back.
  set_version_reply(404, "{}");
  auto failed = run_download_app();
  ASSERT_FALSE(failed.result);
  EXPECT_THAT(failed.lines, testing::Contains("已恢复之前的版本: \"/Applications/Vantel.app\""));
  EXPECT_EQ(test::read_file("/Applications/Vantel.app/Contents/Resources/version.txt"), "1.0.0\n");
  EXPECT_FALSE(fs::exists(aside));
}

TEST_F(InstallFlow, SecondRunDuringARunIsRefusedWithoutOutputOrReports) {
  set_download_url(broken_download_url());
  m_settings.network.download_retry.most_attempts = 1;  // the first run ends at the break
  // Runs the flow directly on a thread of its own, because the second call has to be made while
  // this one is still downloading. Its result is dropped; the state and the reports are checked
  // instead.
  std::thread first([this] { (void)download_app(m_window, m_state, m_settings); });
  bool downloading = false;
  // Polls for at most 600 x 50 ms = 30 s and leaves the loop as soon as the download is seen.
  for (int i = 0; i < 600 && !downloading; ++i) {
    downloading = m_state->status().phase == InstallPhase::Downloading;
    if (!downloading) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(downloading) << "the first run never reached its download";

  // The capture starts only once the first run is downloading, after its opening line was printed.
  // If that line appears in the captured text, it came from the second call.
  test::OutputCapture capture;
  auto second = download_app(m_window, m_state, m_settings);
  const std::string printed = capture.finish();
  first.join();
  // Gives work that outlives download_app up to 20 s to finish before the reports are counted.
  m_state->exit_holds().wait(20s);

  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), kFlowAlreadyRunning);
  EXPECT_EQ(printed.find("[RUST] download_app 调用开始"), std::string::npos) << printed;
  // A single lookup shows that the refused call stopped before it contacted the version server.
  // The two reports below are the start and the failure of the first run.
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
  // Set but empty, which differs from the unset version after a failed lookup: here the address
  // was known and simply held no version.
  EXPECT_EQ(m_state->snapshot().version, "");
  auto sent = reports(m_collector);
  EXPECT_THAT(sent, testing::Contains(std::pair<std::string, std::string>{"installer_start", ""}));
  // With an empty version the remark leaves out the whole version part instead of ending in
  // "version=" with nothing behind it.
  EXPECT_THAT(sent, testing::Contains(std::pair<std::string, std::string>{"installer_success", "duration=0s"}));
}

TEST_F(InstallFlow, VersionLookupFailureLeavesStateUntouchedAndReportsThreeParts) {
  // The body is HTML, and the error expected below is the one for a reply that cannot be parsed.
  set_version_reply(404, "<html><body>Not Found</body></html>");
  auto run = run_download_app();
  ASSERT_FALSE(run.result);
  EXPECT_TRUE(run.result.error().starts_with("解析版本接口响应失败: ")) << run.result.error();

  auto state = m_state->snapshot();
  // Start time and version stay unset because the run never got a download address. That is why
  // the failure remark has only code, message and progress, with no Duration and no version part.
  EXPECT_FALSE(state.start_time);
  EXPECT_FALSE(state.version);
  EXPECT_EQ(m_state->status().percent, 0.0);
  EXPECT_FALSE(state.finished);
  EXPECT_EQ(m_window->close_requests(), 0);
  // Equality with a one-element list also proves that no installer_start was sent: a run that
  // fails in the lookup reports only its failure.
  EXPECT_EQ(reports(m_collector),
            (std::vector<std::pair<std::string, std::string>>{
                {"installer_fail", "Error_Code=unknown; Error_Message=" + run.result.error() + "; Progress=0.00"}}));
}

TEST_F(InstallFlow, DownloadBrokenPartWayReportsProgressDurationAndVersion) {
  set_download_url(broken_download_url());
  m_settings.network.download_retry.most_attempts = 1;  // the remark of the first break
  auto run = run_download_app();
  ASSERT_FALSE(run.result);
  // This prefix belongs to an error while the body is being read, so the connection and the
  // reply's headers had already been accepted when the download broke.
  EXPECT_TRUE(run.result.error().starts_with("读取流失败: ")) << run.result.error();
  EXPECT_FALSE(m_state->snapshot().finished);

  auto sent = reports(m_collector);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_THAT(sent, testing::Contains(std::pair<std::string, std::string>{"installer_start", "version=2.1.0."}));
  // Five parts, against three after a failed lookup: once the download has begun, duration and
  // version are known and follow the progress. Progress is written with two decimals, so 37.5
  // becomes 37.50.
  EXPECT_THAT(sent, testing::Contains(std::pair<std::string, std::string>{
                        "installer_fail", "Error_Code=unknown; Error_Message=" + run.result.error() +
                                              "; Progress=37.50; Duration=12s; version=2.1.0."}));
}

// Past 90 % the remark's progress sits where Analytics cuts values off; the
// report carries it, and the failure's kind, in parameters of their own.
TEST_F(InstallFlow, FailAfterNinetyPercentCarriesProgressAndKindBesideTheUnchangedRemark) {
  set_download_url(broken_late_download_url());
  m_settings.network.download_retry.most_attempts = 1;
  auto run = run_download_app();
  ASSERT_FALSE(run.result);
  // Copied now because the second run further down uses the same state and will replace the
  // failure.
  const auto failure = m_state->status().failure;
  ASSERT_TRUE(failure.has_value());

  const auto bodies = m_collector.bodies();
  ASSERT_EQ(bodies.size(), 2u);
  std::map<std::string, nlohmann::json> sent;
  for (const auto& body : bodies) {
    EXPECT_TRUE(test::meets_mp_rules(body, {.realtime = true}));
    auto params = nlohmann::json::parse(body)["events"][0]["params"];
    // Keyed by eid, which works because one failed run sends one start and one failure; two
    // reports with the same eid would overwrite each other.
    sent[params["eid"]] = params;
  }
  const auto& fail = sent["installer_fail"];
  EXPECT_EQ(fail["remark"], "Error_Code=unknown; Error_Message=" + run.result.error() +
                                "; Progress=92.50; Duration=12s; version=2.1.0.");
  // Progress is sent as text with two decimals, whereas duration_s and attempt below are numbers.
  // Changing either type would alter what the collector stores.
  EXPECT_EQ(fail["progress"], "92.50");
  EXPECT_EQ(fail["error_kind"], std::string(failure_kind_name(failure->kind)));
  EXPECT_EQ(fail["duration_s"], 12);
  EXPECT_EQ(fail["app_version"], "2.1.0.");
  EXPECT_EQ(fail["attempt"], 1);
  const auto& start = sent["installer_start"];
  EXPECT_EQ(start["app_version"], "2.1.0.");
  EXPECT_FALSE(start.contains("error_kind"));
  // The two identifiers differ in scope: session_id ties the reports of one run together, while
  // report_id tells the single reports apart.
  EXPECT_EQ(start["session_id"], fail["session_id"]) << "one session per run";
  EXPECT_NE(start["report_id"], fail["report_id"]);

  // "Try again" is the run's second attempt.
  set_download_url(broken_download_url());
  // Uses the same m_state as the first run, and that is what makes this attempt number 2; a fresh
  // InstallState would count from 1 again. Bodies 0 and 1 are from the first run, so the loop
  // starts at 2.
  auto again = run_download_app();
  ASSERT_FALSE(again.result);
  const auto later = m_collector.bodies();
  ASSERT_EQ(later.size(), 4u);
  for (std::size_t i = 2; i < later.size(); ++i)
    EXPECT_EQ(nlohmann::json::parse(later[i])["events"][0]["params"]["attempt"], 2) << later[i];
}

TEST_F(InstallFlow, InstallationFailureAfterDownloadReportsSuccessThenFailure) {
  // The type check is case-sensitive: DMG in capitals is downloaded like any other file and
  // refused only when the installation looks at the extension.
  publish("Vantel-2.4.1.DMG");
  auto run = run_download_app();
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error(), "不支持的安装包类型: Some(\"DMG\")");
  // Finished refers to the download, not to the installation, so it stays true although the run
  // failed.
  EXPECT_TRUE(m_state->snapshot().finished);
  EXPECT_EQ(m_window->close_requests(), 0);

  auto sent = reports(m_collector);
  ASSERT_EQ(sent.size(), 3u);
  // Start and success may arrive in either order here, so the test asks only that success is among
  // the first two. The failure has to be last, because it is made after the download was reported.
  EXPECT_THAT((std::vector{sent[0].first, sent[1].first}), testing::Contains("installer_success"));
  EXPECT_EQ(sent.back().first, "installer_fail");
  // The failure comes after a complete download: progress is 100.00, and the remark has a version
  // but no Duration part, unlike a failure during the download.
  EXPECT_EQ(sent.back().second,
            "Error_Code=unknown; Error_Message=不支持的安装包类型: Some(\"DMG\"); "
            "Progress=100.00; version=2.4.1.");
}

// A download the installation refused is not used again: "Try again" (or a new
// run after the publisher's fix) makes a new package request, whether the
// image did not attach or its signature was refused.
struct RefusedDownloadCase {
  // Used only in messages. It contains spaces, so it cannot serve as the name of a test instance.
  const char* name;
  bool published_unsigned;  // else nothing is published at the address: 64 bytes of junk
  const char* error_prefix;
  FailureKind kind;
  // The printed line that names the failure kind; it has to match a line of the output in full.
  const char* kind_line;
};

// GoogleTest finds this through the type's namespace and prints the case by name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RefusedDownloadCase& c, std::ostream* os) { *os << c.name; }

class InstallFlowRefusedDownload : public InstallFlow, public testing::WithParamInterface<RefusedDownloadCase> {};

TEST_P(InstallFlowRefusedDownload, IsFetchedAnewByTheNextRun) {
  const auto& c = GetParam();
  if (c.published_unsigned) {
    publish("Vantel-2.4.1.dmg", /*signed_app=*/false);
  } else {
    set_download_url(m_server.url("/packages/Vantel-2.4.1.dmg"));
  }
  auto first = run_download_app();
  ASSERT_FALSE(first.result) << "case: " << c.name;
  EXPECT_TRUE(first.result.error().starts_with(c.error_prefix)) << "case: " << c.name << ": " << first.result.error();
  ASSERT_TRUE(m_state->status().failure) << "case: " << c.name;
  EXPECT_EQ(m_state->status().failure->kind, c.kind) << "case: " << c.name;
  EXPECT_THAT(first.lines, testing::Contains(c.kind_line)) << "case: " << c.name;

  // Publishes under the same file name as the refused download, so a flow that looked only at the
  // name would pick up the old file again.
  publish("Vantel-2.4.1.dmg");
  auto second = run_download_app();
  ASSERT_TRUE(second.result) << "case: " << c.name << ": " << second.result.error();
  EXPECT_THAT(second.lines, testing::Not(testing::Contains(testing::StartsWith("使用已下载的安装包: "))))
      << "case: " << c.name;
  // The file in the temporary directory has to be the newly published image byte for byte, which
  // proves that the refused one was replaced.
  EXPECT_EQ(test::read_file(tmpdir() / "Vantel-2.4.1.dmg"), test::read_file(built_package("Vantel-2.4.1.dmg")))
      << "case: " << c.name;
  // A single line means that the refused first run opened nothing.
  EXPECT_EQ(test::read_file(open_log()), "/Applications/Vantel.app\n") << "case: " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Causes, InstallFlowRefusedDownload,
                         testing::Values(RefusedDownloadCase{"damaged image", false, "挂载失败: ", FailureKind::Damaged,
                                                             "[RUST] 失败类型: damaged"},
                                         RefusedDownloadCase{"another publisher", true, "代码签名校验失败 ",
                                                             FailureKind::Publisher, "[RUST] 失败类型: publisher"}),
                         [](const testing::TestParamInfo<RefusedDownloadCase>& info) {
                           // Instance names may hold only letters, digits and underscores, and
                           // have to be unique. The flag is enough for two cases; a third case
                           // would repeat one of the names and needs a new rule here.
                           return info.param.published_unsigned ? "RefusedSignature" : "DamagedImage";
                         });

// "Open Vantel" after a failed launch: when it fails again the page is told
// it is a repeat, and "Show in Finder" selects the installed application.
TEST_F(InstallFlow, OpenVantelFailingAgainSaysSoAndTheAppCanBeShownInTheFinder) {
  publish("Vantel-2.4.1.dmg");
  // Makes the fake open tool fail, so the installation completes and only the launch goes wrong.
  // It stays set for the rest of the test.
  m_env.set("FAKE_OPEN_EXIT", "1");
  auto first = run_download_app();
  ASSERT_FALSE(first.result);
  ASSERT_TRUE(m_state->status().failure);
  EXPECT_EQ(m_state->status().failure->kind, FailureKind::LaunchFailed);
  EXPECT_FALSE(m_state->status().failure->repeated);

  // Works on the same state, which still holds the first launch failure; a second failure of the
  // same kind is what turns repeated to true.
  auto again = open_installed_app(m_window, m_state, m_settings);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().starts_with("启动应用失败: ")) << again.error();
  ASSERT_TRUE(m_state->status().failure);
  EXPECT_EQ(m_state->status().failure->kind, FailureKind::LaunchFailed);
  EXPECT_TRUE(m_state->status().failure->repeated);

  auto shown = show_installed_app(m_window, m_state, m_settings);
  ASSERT_TRUE(shown) << shown.error();
  // Only the Finder request is in the log: the two failed launches left no line. Showing the
  // application is no recovery either, so the phase below stays failed and the window is not asked
  // to close.
  EXPECT_EQ(test::read_file(open_log()), "-R /Applications/Vantel.app\n");
  EXPECT_EQ(m_window->close_requests(), 0);
  EXPECT_EQ(m_state->status().phase, InstallPhase::Failed);
}

TEST_F(InstallFlow, UndeliverableSuccessReportIsQueuedAndInstallationGoesOn) {
  publish("Vantel-2.4.1.dmg");
  // Answers each report with 503, so neither start nor success can be delivered during the run.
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
  m_settings.tracking.limits = {1s, 1s};
  // Far shorter than the 1 s limits above, so the flow stops waiting for the report long before
  // the delivery attempt itself gives up.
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
  // The queue file holds one JSON body per line, oldest first, so reading it from the top gives
  // the order in which the reports were made.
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
    // Each round gets its own window and state, so it counts as a first run and not as a retry.
    // The collector is shared on purpose and gathers 8 x 2 = 16 reports.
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
  // Compares the complete sequence: a start that arrived late, even behind the next run's start,
  // would break the strict alternation.
  EXPECT_EQ(eids, expected);
}

// Runs `script` (sh -c, with `args` as $1...) as the user nobody.
Result<void> as_other_user(const std::string& script, const std::vector<std::string>& args) {
  // The last "sh" becomes $0 of the script, so the first entry of args is $1. Without it the first
  // argument would be swallowed as the script's name. Clearing the groups keeps the caller's
  // supplementary groups from granting access.
  std::vector<std::string> command = {"--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", script, "sh"};
  command.insert(command.end(), args.begin(), args.end());
  return test::run_tool("setpriv", command);
}

// Another user made the package's file first (mode 0666) in a shared sticky
// temporary directory and tries to rewrite it, in place, by removing it and by
// renaming over it, while the administrator prompt is up: the installer gets
// the bytes that were verified, and their file is never written.
TEST_F(InstallFlow, AnotherUsersFileAtThePackagePathIsNeitherWrittenNorInstalled) {
  struct Case {
    const char* name;
    std::string team_id;
  };
  const Case cases[] = {{"any valid signature", ""}, {"pinned publisher", "STANDIN000"}};
  for (const auto& c : cases) {
    reset_machine();
    publish("Vantel-2.5.0.pkg");
    m_settings.team_id = c.team_id;
    const fs::path evil_payload = m_scratch / "evil-payload";
    fs::create_directories(evil_payload / "Applications");
    // Version 6.6.6 marks the other user's application, so the version file in /Applications shows
    // afterwards whose package was installed.
    ASSERT_TRUE(test::run_fixture_script("make-app-bundle", {(evil_payload / "Applications").string(), "6.6.6"}));
    const fs::path evil = tmpdir() / "evil.pkg";
    ASSERT_TRUE(test::run_fixture_script("make-pkg", {evil_payload.string(), evil.string(), "--unsigned"}));
    fs::permissions(evil, fs::perms(0644));
    // 0711 lets the other user pass through the scratch directory to a path it knows without
    // listing it. The sticky 01777 below lets anyone create files in the temporary directory but
    // remove or rename only their own.
    fs::permissions(m_scratch.path(), fs::perms(0711));
    fs::permissions(tmpdir(), fs::perms(01777));

    const fs::path package = tmpdir() / "Vantel-2.5.0.pkg";
    ASSERT_TRUE(as_other_user("umask 0; printf theirs > \"$1\"; chmod 0666 \"$1\"", {package.string()}));
    // Holds the other user's original file open. Once the path names a different file, this
    // descriptor is the only way left to see whether that first file was written to.
    platform::UniqueFd theirs(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(theirs.get(), 0) << "case: " << c.name;
    const fs::path attempts = m_scratch / "rewrite-attempts";
    fs::remove(attempts);
    // The semicolons make the three attempts independent: a refused one does not keep the next
    // from being tried.
    const std::string rewrite =
        "cat \"$2\" > \"$1\"; rm -f \"$1\" && cp \"$2\" \"$1\"; cp \"$2\" \"$1.new\" && mv -f \"$1.new\" \"$1\"";
    test::ScopedEnv env;
    // The whole rewrite goes in single quotes and so must not contain one itself. The marker file
    // is created after it, outside setpriv, whether or not the attempts succeeded; it shows only
    // that the prompt hook ran.
    env.set("FAKE_OSASCRIPT_DURING_PROMPT", "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" + rewrite +
                                                "' sh \"" + package.string() + "\" \"" + evil.string() +
                                                "\" 2>/dev/null; : > \"" + attempts.string() + "\"");
    env.set("FAKE_INSTALLER_LOG", (m_scratch / "installer.log").string());
    fs::remove(m_scratch / "installer.log");

    auto run = run_download_app();
    ASSERT_TRUE(run.result) << "case: " << c.name << ": " << run.result.error();
    EXPECT_TRUE(fs::exists(attempts)) << "case: " << c.name << ": the rewrite never ran";
    EXPECT_EQ(test::read_file("/Applications/Vantel.app/Contents/Resources/version.txt"), "2.4.1\n")
        << "case: " << c.name << ": not what was verified";
    const std::string args = test::read_file(m_scratch / "installer.log");
    // The log separates arguments with NUL bytes, so the literals need explicit lengths or they
    // would end at the first NUL: "-pkg" and its NUL are 5 bytes, and "/package.pkg", "-target"
    // and "/" with their NULs are 13 + 8 + 2 = 23. The installer is thus given a path under /tmp
    // and not the download path.
    EXPECT_TRUE(args.starts_with(std::string("-pkg\0", 5) + "/tmp/vantel-pkg.") &&
                args.ends_with(std::string("/package.pkg\0-target\0/\0", 23)))
        << "case: " << c.name << ": " << args;
    char bytes[16] = {};
    // Reads from offset 0 of the old file; it has to hold exactly the six bytes that were planted.
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(::pread(theirs.get(), bytes, sizeof bytes, 0))), "theirs")
        << "case: " << c.name << ": their file was written";
    struct stat info {};
    // lstat does not follow a symbolic link, so owner and mode are those of the entry at the path
    // itself: a file of the test's own user that nobody else can open.
    ASSERT_EQ(::lstat(package.c_str(), &info), 0) << "case: " << c.name;
    EXPECT_EQ(info.st_uid, ::geteuid()) << "case: " << c.name;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "case: " << c.name;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary packages.
    EXPECT_TRUE(test::read_file(package) == test::read_file(built_package("Vantel-2.5.0.pkg"))) << "case: " << c.name;
    fs::permissions(m_scratch.path(), fs::perms(0700));
  }
}

// Another user owns TMPDIR, or the directory above it, and so can rename
// anything in it: the package goes to the private directory under the state
// directory instead, so their swaps during the prompt (a package) or before the
// attach (a disk image) reach nothing that is installed.
TEST_F(InstallFlow, TemporaryDirectoryAnotherUserControlsIsNotUsed) {
  // Which directory is given to the other user. Owning the parent is enough to interfere, because
  // its owner can rename the temporary directory itself.
  enum class Owned { Tmpdir, Parent };
  struct Case {
    const char* name;
    const char* package;
    Owned owned;
  };
  const Case cases[] = {
      {"package, their TMPDIR", "Vantel-2.5.0.pkg", Owned::Tmpdir},
      {"package, their parent", "Vantel-2.5.0.pkg", Owned::Parent},
      {"disk image, their TMPDIR", "Vantel-2.5.0.dmg", Owned::Tmpdir},
      {"disk image, their parent", "Vantel-2.5.0.dmg", Owned::Parent},
  };
  for (const auto& c : cases) {
    reset_machine();
    publish(c.package);
    const fs::path evil_payload = m_scratch / "evil-payload";
    // The scratch directory is used by all four cases, so leftovers of the previous case are
    // removed before the bundle is built again.
    fs::remove_all(evil_payload);
    fs::create_directories(evil_payload / "Applications");
    ASSERT_TRUE(test::run_fixture_script("make-app-bundle", {(evil_payload / "Applications").string(), "6.6.6"}));
    const fs::path evil = m_scratch / "evil.pkg";
    ASSERT_TRUE(test::run_fixture_script("make-pkg", {evil_payload.string(), evil.string(), "--unsigned"}));
    fs::permissions(evil, fs::perms(0644));
    fs::permissions(m_scratch.path(), fs::perms(0711));

    const fs::path parent = m_scratch / "shared";
    fs::remove_all(parent);
    const fs::path theirs = parent / "tmp";
    fs::create_directories(theirs);
    fs::permissions(parent, fs::perms(0755));
    fs::permissions(theirs, fs::perms(01777));
    // Exactly one of the two directories changes hands, so each case tests one ownership check by
    // itself. The mode of the temporary directory stays 01777 in both and cannot be what tells
    // them apart.
    ASSERT_EQ(::chown((c.owned == Owned::Parent ? parent : theirs).c_str(), 65534, 65534), 0);
    m_env.set("TMPDIR", theirs.string());
    // Their package already stands at the name, and they put it there again while the prompt is up.
    const fs::path planted = theirs / c.package;
    ASSERT_TRUE(as_other_user("cp \"$1\" \"$2\"", {evil.string(), planted.string()})) << "case: " << c.name;
    test::ScopedEnv env;
    // Copies to a side name and then renames it over the planted file, so the name always holds a
    // complete package.
    env.set("FAKE_OSASCRIPT_DURING_PROMPT",
            "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'cp \"$1\" \"$2.new\" && mv -f \"$2.new\" "
            "\"$2\"' sh \"" +
                evil.string() + "\" \"" + planted.string() + "\" 2>/dev/null");

    auto run = run_download_app();
    // Restored before the assertions, because a failing ASSERT leaves the test at once and would
    // skip it.
    fs::permissions(m_scratch.path(), fs::perms(0700));
    ASSERT_TRUE(run.result) << "case: " << c.name << ": " << run.result.error();
    const fs::path own = m_state_dir.installer_dir() / "packages";
    const fs::path package = own / c.package;
    EXPECT_THAT(run.lines, testing::Contains(testing::StartsWith("临时目录不安全 ("))) << "case: " << c.name;
    EXPECT_THAT(run.lines, testing::Contains("下载完成: " + platform::debug_quoted(package.native())))
        << "case: " << c.name;
    EXPECT_EQ(test::read_file("/Applications/Vantel.app/Contents/Resources/version.txt"), "2.4.1\n")
        << "case: " << c.name << ": not what was verified";
    EXPECT_TRUE(test::read_file(package) == test::read_file(built_package(c.package))) << "case: " << c.name;
    // Their file has to survive unchanged: the installer neither writes into it nor removes it, it
    // simply works elsewhere.
    EXPECT_TRUE(test::read_file(planted) == test::read_file(evil)) << "case: " << c.name << ": their file was written";
    struct stat info {};
    ASSERT_EQ(::lstat(own.c_str(), &info), 0) << "case: " << c.name;
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "case: " << c.name;
  }
}

// The package path changed between the download and the installation: the
// run fails with a clear text before anything is verified or installed.
TEST_F(InstallFlow, PackageSwappedBeforeTheInstallationIsRefused) {
  // Each way defeats a simpler check: the copy has the right bytes but is another file, the
  // symbolic link leads to the very file that was downloaded, and the changed mode leaves both
  // file and content as they were.
  enum class Swap { HardLinkElsewhere, OtherFile, SymbolicLink, ModeChanged };
  struct Case {
    const char* name;
    Swap swap;
  };
  const Case cases[] = {{"hard link to a file elsewhere", Swap::HardLinkElsewhere},
                        {"another file with the same bytes", Swap::OtherFile},
                        {"symbolic link to the package", Swap::SymbolicLink},
                        {"mode widened", Swap::ModeChanged}};
  for (const auto& c : cases) {
    reset_machine();
    publish("Vantel-2.4.1.dmg");
    const fs::path package = tmpdir() / "Vantel-2.4.1.dmg";
    const fs::path outside = m_scratch / "outside";
    test::write_bytes(outside, "outside");
    // The success report is made after the download and before the installation.
    m_collector.set_on_request([&](const test::CollectedRequest& request) {
      // The start report reaches this callback too and has to pass untouched. The change lands in
      // time because the flow waits for the success report before it installs.
      if (request.body.find("installer_success") == std::string::npos || !fs::exists(package)) return;
      const fs::path kept = m_scratch / "kept.dmg";
      switch (c.swap) {
        case Swap::HardLinkElsewhere:
          fs::remove(package);
          fs::create_hard_link(outside, package);
          break;
        case Swap::OtherFile:
          // Copying and renaming back gives the path a new file with the same content. An earlier
          // case can leave kept.dmg behind, hence the overwrite.
          fs::copy_file(package, kept, fs::copy_options::overwrite_existing);
          fs::rename(kept, package);
          break;
        case Swap::SymbolicLink:
          fs::rename(package, kept);
          fs::create_symlink(kept, package);
          break;
        case Swap::ModeChanged:
          fs::permissions(package, fs::perms(0666));
          break;
      }
    });
    auto run = run_download_app();
    // The callback refers to locals of this loop round, so it is removed before they go out of
    // scope and before an assertion can leave the test.
    m_collector.set_on_request(nullptr);
    ASSERT_FALSE(run.result) << "case: " << c.name;
    EXPECT_EQ(run.result.error(), "安装包文件在安装前已被替换或更改: " + platform::debug_quoted(package.native()))
        << "case: " << c.name;
    EXPECT_TRUE(fs::is_empty("/Applications")) << "case: " << c.name;
    // The hard link and this path name one file, so anything written through the package path
    // would show here.
    EXPECT_EQ(test::read_file(outside), "outside") << "case: " << c.name;
    EXPECT_THAT(run.lines, testing::Not(testing::Contains(testing::StartsWith("开始自动安装: "))))
        << "case: " << c.name;
  }
}

TEST_F(InstallFlow, FailedCloseRequestEndsTheFlowWithItsText) {
  publish("Vantel-2.4.1.dmg");
  // Only the close request fails; the rest of the run is set up to succeed. The run still counts
  // as failed, and the window's own text follows the flow's prefix in the error.
  m_window->fail_close("window is gone");
  auto run = run_download_app();
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error(), "关闭窗口失败: window is gone");
}

}  // namespace
}  // namespace vantel::install
