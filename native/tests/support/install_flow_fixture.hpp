#pragma once
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "install/flow_settings.hpp"
#include "install/install_flow.hpp"
#include "support/analytics_collector.hpp"
#include "support/fake_clock.hpp"
#include "support/loopback_http_server.hpp"
#include "support/macos_sandbox.hpp"
#include "support/recording_window.hpp"
#include "support/scoped_env.hpp"
#include "support/scratch_dir.hpp"
#include "support/state_dir_fixture.hpp"

namespace vantel::test {

// The world of whole runs of the install flow: private /Volumes and
// /Applications (the test is skipped without root), the fake macOS tools first
// on PATH, a scratch TMPDIR, the fake open's log, the channel marker
// "facebook", a loopback server for the version endpoint and the packages, a
// collector, a state directory, a recording window and a fresh install state
// whose changes reach the window as they reach the page.
class InstallFlowFixture : public ::testing::Test {
 protected:
  enum class Time {
    frozen,  // remarks carry no duration part; a download sends one progress event
    real,    // the real clock, which broken_download_url() moves on
  };

  struct Run {
    Result<void> result;
    std::string output;  // standard output and error of the flow, its reports and the tools
  };

  InstallFlowFixture(const std::string& scratch_prefix, Time time);

  void SetUp() override;
  // No report task of the test may outlive its collector.
  void TearDown() override;

  std::filesystem::path tmpdir() const { return m_scratch / "tmp"; }
  std::filesystem::path open_log() const { return m_scratch / "open.log"; }
  // Where publish() leaves the package it serves.
  std::filesystem::path built_package(const std::string& file) const { return m_scratch / "built" / file; }

  // Serves a signed (or unsigned) Vantel.app in a disk image, or an installer
  // package, under /packages/<file>; the version endpoint then names it. Any
  // other name under /packages/ gets 64 bytes of filler.
  void publish(const std::string& file, bool signed_app = true);
  void set_download_url(std::string url);
  // What the version endpoint answers; an empty body: the published address.
  void set_version_reply(int status, std::string body);
  // The campaignName of each version lookup so far.
  std::vector<std::string> campaigns();
  // A package that declares 8000 bytes and sends 3000 of them 300 ms after
  // the head; the connection drops 12 s later on the flow's clock.
  std::string broken_download_url() const { return m_server.url("/broken/Vantel-2.1.0.dmg"); }
  // The same, with 7400 of the 8000 bytes sent (92.5 %).
  std::string broken_late_download_url() const { return m_server.url("/broken-late/Vantel-2.1.0.dmg"); }

  // A fresh window and state, fresh /Volumes and /Applications, an empty
  // temporary directory and launch log.
  void reset_machine();
  // download_app with its output captured, once its report tasks have ended.
  Run run_flow();

  ScratchDir m_scratch;
  StateDirFixture m_state_dir;
  std::optional<PrivateMacosRoots> m_roots;
  ScopedEnv m_env;
  // The flow's clock; its reports wait on one of their own.
  std::shared_ptr<FakeClock> m_clock;
  AnalyticsCollector m_collector;
  std::mutex m_mutex;
  std::map<std::string, std::string> m_packages;
  std::string m_download_url;
  int m_version_status = 200;
  std::string m_version_body;
  std::vector<std::string> m_campaigns;
  LoopbackHttpServer m_server;
  install::FlowSettings m_settings;
  std::shared_ptr<RecordingWindow> m_window = std::make_shared<RecordingWindow>();
  install::SharedInstallState m_state = std::make_shared<install::InstallState>();

 private:
  void route(httplib::Server& server);
  Time m_time;
};

}  // namespace vantel::test
