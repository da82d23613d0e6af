/*
 * Checks the remarks and reports made from a recorded InstallState when an installation fails,
 * starts or is cancelled by closing the window. The first tests call the builders directly and
 * compare whole strings, with a clock that stands still so that durations are exact. The last
 * fixture sends a window event through the real hook to a local collector, waits for the state's
 * exit holds, and turns the received bodies back into short text lines. In both, the state is
 * prepared first through its own methods, since the reports are read from it.
 */
#include "install/lifecycle_reports.hpp"

#include <gtest/gtest.h>
#include <memory>

#include "install/exit_holds.hpp"
#include "platform/clock.hpp"
#include "support/analytics_collector.hpp"
#include "support/fake_clock.hpp"
#include "support/files.hpp"
#include "support/mp_rules.hpp"
#include "support/scratch_dir.hpp"
#include "support/state_dir_fixture.hpp"

namespace vantel::install {
namespace {

using namespace std::chrono_literals;

// A clock standing still at 1000 s, so elapsed seconds are exact.
const platform::Instant kNow{1000s};

// Start times in the cases are written relative to kNow, such as kNow - 12s for a duration of 12
// s.
class FrozenClock : public ::testing::Test {
 protected:
  // Held by shared_ptr because the window-event fixture puts the same clock into its settings,
  // while the remark tests pass it by reference.
  std::shared_ptr<test::FakeClock> m_clock = std::make_shared<test::FakeClock>(kNow);
};

using FailRemark = FrozenClock;

// Each case is checked twice: once as the complete remark, once as the separate details of the
// report, which have to agree with that remark.
TEST_F(FailRemark, PartsFollowTheRecordedState) {
  struct Case {
    const char* name;
    std::optional<platform::Instant> start;  // nullopt: no download phase
    std::string version;
    std::optional<double> progress;  // the failed download's share of the package
    std::string error;
    std::string remark;
    bool after_download = false;  // the status shows the bar full
  };
  // Durations are cut to whole seconds and shares rounded to two decimals: 999 ms counts as 0 s
  // and drops the Duration part, while 99.996 becomes 100.00. Parts without a value are left out,
  // except Progress, which falls back to 0.00 or, once the bar is full, to 100.00.
  const Case cases[] = {
      {"lookup failed", std::nullopt, "", std::nullopt, "请求版本接口失败: refused",
       "Error_Code=unknown; Error_Message=请求版本接口失败: refused; Progress=0.00"},
      {"broken at 37.5 after 12 s", kNow - 12s, "2.1.0", 37.5, "读取流失败: reset",
       "Error_Code=unknown; Error_Message=读取流失败: reset; Progress=37.50; Duration=12s; version=2.1.0"},
      {"within the first second", kNow - 999ms, "2.1.0", 3.0, "e",
       "Error_Code=unknown; Error_Message=e; Progress=3.00; version=2.1.0"},
      {"no version in the address", kNow - 5s, "", 0.0, "e",
       "Error_Code=unknown; Error_Message=e; Progress=0.00; Duration=5s"},
      {"progress rounds to two decimals", kNow - 61s, "3.0.", 99.996, "e",
       "Error_Code=unknown; Error_Message=e; Progress=100.00; Duration=61s; version=3.0."},
      {"error text kept as it is", std::nullopt, "", std::nullopt, "a; b\nc",
       "Error_Code=unknown; Error_Message=a; b\nc; Progress=0.00"},
      {"installation failed", kNow - 8s, "2.1.0", std::nullopt, "e",
       "Error_Code=unknown; Error_Message=e; Progress=100.00; Duration=8s; version=2.1.0", true},
      {"the share in the file, not the bar", kNow - 8s, "2.1.0", 40.0, "e",
       "Error_Code=unknown; Error_Message=e; Progress=40.00; Duration=8s; version=2.1.0", true},
  };
  for (const auto& c : cases) {
    InstallState state;
    // Without a start the phase is never begun, so the state has neither a start time nor a
    // version to report, as after a failed version lookup.
    if (c.start) state.begin_download_phase(*c.start, c.version);
    // Beginning an install step fills the bar. That gives the 100.00 of "installation failed"; in
    // the next case the error's own share of 40.0 takes precedence over the full bar.
    if (c.after_download) state.begin_install_step(InstallPhase::Verifying);
    FlowError error = flow_fail(c.error).error();
    // The share travels with the error, not with the state. When it is nullopt, the progress comes
    // from the status.
    error.package_share = c.progress;
    EXPECT_EQ(build_install_fail_remark(state, error, *m_clock), c.remark) << "case: " << c.name;

    // The same reading, in parameters of their own beside the remark.
    auto report = build_install_fail_report(state, error, *m_clock, "ch");
    EXPECT_EQ(report.event_id, "installer_fail") << "case: " << c.name;
    EXPECT_EQ(report.remark, c.remark) << "case: " << c.name;
    EXPECT_EQ(report.channel, "ch") << "case: " << c.name;
    const auto& d = report.details;
    EXPECT_EQ(d.error_kind, "other") << "case: " << c.name;
    ASSERT_TRUE(d.progress.has_value()) << "case: " << c.name;
    // The detail is already formatted text, so it must turn up in the remark digit for digit.
    EXPECT_NE(c.remark.find("; Progress=" + *d.progress), std::string::npos) << "case: " << c.name;
    // The detail is present as soon as a download phase was begun, even at 0 s, whereas the remark
    // omits a zero duration. Hence the extra test for more than 0 below.
    EXPECT_EQ(d.duration_s.has_value(), c.start.has_value()) << "case: " << c.name;
    if (d.duration_s && *d.duration_s > 0) {
      EXPECT_NE(c.remark.find("; Duration=" + std::to_string(*d.duration_s) + "s"), std::string::npos)
          << "case: " << c.name;
    }
    EXPECT_EQ(d.app_version, c.version.empty() ? std::nullopt : std::optional(c.version)) << "case: " << c.name;
  }
}

// Unlike the failure remark, this one keeps a duration of 0 s and separates its parts with a
// comma. An empty version leaves no trace in either remark.
TEST(DurationRemark, CarriesZeroSecondsAndOnlyANonEmptyVersion) {
  EXPECT_EQ(build_duration_remark(0, ""), "duration=0s");
  EXPECT_EQ(build_duration_remark(7, "2.4.1."), "duration=7s, version=2.4.1.");
  EXPECT_EQ(build_start_remark(""), "");
  EXPECT_EQ(build_start_remark("2.4.1."), "version=2.4.1.");
}

// The window-event hook against a loopback collector; the channel is read
// afresh from the marker at the moment of the close.
class WindowEventHook : public FrozenClock {
 protected:
  void SetUp() override {
    // The marker's text comes back as ext2 in the reports, which is where the "ytd" in the
    // expected lines comes from.
    test::write_bytes(m_scratch / "dev/assets/.campaign", "ytd");
    m_settings.resources = {m_scratch / "dev", m_scratch / "bundle"};
    // The hook measures the duration against the frozen clock; the tracking settings below get a
    // separate clock of their own.
    m_settings.clock = m_clock;
    m_settings.tracking = {.collect_endpoint = m_collector.endpoint(),
                           .measurement_id = "G-HOOKTEST01",
                           .api_secret = "HookSecret000000000000",
                           .limits = {2s, 3s},
                           .state_dir = m_state_dir.installer_dir(),
                           .clock = std::make_shared<test::FakeClock>()};
  }

  // Returns one line per body that this event caused: event id, remark and channel, then a bar and
  // the optional parameters that are present.
  std::vector<std::string> sent_after(InstallState& state, shell::WindowEvent event) {
    // The collector lives as long as the fixture and keeps the bodies of earlier cases, so only
    // those past this count belong to the event.
    const size_t before = m_collector.bodies().size();
    on_installer_window_event(event, state, m_settings);
    // The bodies may be read only after this wait, as a report can still be on its way when the
    // hook returns.
    EXPECT_TRUE(state.exit_holds().wait(20s));
    std::vector<std::string> out;
    auto bodies = m_collector.bodies();
    for (size_t i = before; i < bodies.size(); ++i) {
      auto params = nlohmann::json::parse(bodies[i])["events"][0]["params"];
      std::string report = params["eid"].get<std::string>() + " " + params["remark"].get<std::string>() + " " +
                           params["ext2"].get<std::string>() + " |";
      // Parameters are appended only when present, so an unexpected one breaks the comparison.
      // dump keeps the JSON type visible: duration_s=42 is a number, app_version="2.4.1." a
      // string.
      for (const char* later : {"error_kind", "progress", "duration_s", "app_version", "attempt"})
        if (params.contains(later)) report += std::string(" ") + later + "=" + params[later].dump();
      EXPECT_TRUE(test::meets_mp_rules(bodies[i], {.realtime = true}));
      out.push_back(report);
    }
    return out;
  }

  test::ScratchDir m_scratch{"vantel-hook"};
  test::StateDirFixture m_state_dir;
  test::AnalyticsCollector m_collector;
  FlowSettings m_settings;
};

TEST_F(WindowEventHook, ReportsCancelOnlyDuringAnUnfinishedDownloadPhase) {
  using shell::WindowEvent;
  struct Case {
    const char* name;
    std::function<void(InstallState&)> prepare;
    WindowEvent event;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"close before the lookup answered", [](InstallState&) {}, WindowEvent::CloseRequested, {}},
      {"close during the download",
       [](InstallState& s) {
         // 42 s before the frozen now, hence duration=42s in the remark and duration_s=42 beside
         // it.
         s.begin_download_phase(kNow - 42s, "2.4.1.");
         // ASSERT_TRUE needs a function returning void, and on failure it leaves only this lambda,
         // not the test.
         ASSERT_TRUE(s.show_download_progress(125, 1000));
       },
       WindowEvent::CloseRequested,
       {"installer_cancel duration=42s, version=2.4.1. ytd | duration_s=42 app_version=\"2.4.1.\""}},
      {"close after success",
       [](InstallState& s) {
         s.begin_download_phase(kNow - 42s, "2.4.1.");
         // Finishing is what silences the close: the start time and version are the same as in the
         // case before, yet no report is expected.
         s.mark_finished();
       },
       WindowEvent::CloseRequested,
       {}},
      {"close after a failed download, no version",
       [](InstallState& s) { s.begin_download_phase(kNow, ""); },
       WindowEvent::CloseRequested,
       {"installer_cancel duration=0s ytd | duration_s=0"}},
      {"other events are ignored",
       [](InstallState& s) { s.begin_download_phase(kNow - 3s, "1."); },
       WindowEvent::Destroyed,
       {}},
  };
  for (const auto& c : cases) {
    InstallState state;
    c.prepare(state);
    EXPECT_EQ(sent_after(state, c.event), c.sent) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace vantel::install
