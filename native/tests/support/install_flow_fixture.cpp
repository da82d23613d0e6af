/*
 * Builds the surroundings of a whole install run and drives download_app through them. SetUp()
 * mounts the private roots, puts the fake tools first on PATH and points the flow's settings at
 * the loopback server, the collector and scratch folders. A test picks the server's answers with
 * publish() or the setters, then calls run_flow() for the result and captured output. Routes run
 * on server threads, so m_mutex guards the packages, address, reply and campaign list they share
 * with the test.
 */
#include "support/install_flow_fixture.hpp"

#include <nlohmann/json.hpp>
#include <thread>

#include "install/exit_holds.hpp"
#include "support/files.hpp"
#include "support/output_capture.hpp"
#include "support/page_events.hpp"

namespace vantel::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A hang guard for the report tasks of a run.
constexpr auto kReportsGuard = 30s;

}  // namespace

// The server starts serving during construction, so the members its routes use, m_clock and
// m_mutex through m_campaigns, have to be declared before m_server; that also makes them outlive
// it on destruction.
InstallFlowFixture::InstallFlowFixture(const std::string& scratch_prefix, Time time)
    : m_scratch(scratch_prefix), m_server([this](httplib::Server& server) { route(server); }), m_time(time) {}

void InstallFlowFixture::SetUp() {
  auto roots = PrivateMacosRoots::mount();
  // A skip returns from SetUp() here with the settings unfilled. TearDown() still runs, and can
  // because m_state exists from construction.
  if (!roots) GTEST_SKIP() << "needs root for a private mount namespace: " << roots.error();
  m_roots.emplace(std::move(*roots));
  m_clock = m_time == Time::frozen ? std::make_shared<FakeClock>() : std::make_shared<FakeClock>(FakeClock::RealTime{});
  m_settings.clock = m_clock;
  // Reports get a separate frozen clock, so their pauses cannot move the flow's time.
  m_settings.tracking.clock = std::make_shared<FakeClock>();

  m_env.prepend_path((fake_macos_tools_dir() / "bin").string());
  m_env.set("TMPDIR", tmpdir().string());
  m_env.set("FAKE_OPEN_LOG", open_log().string());
  m_env.unset("FAKE_OSASCRIPT_EXIT");
  fs::create_directories(tmpdir());
  write_bytes(m_scratch / "dev/assets/.campaign", "facebook\n");

  m_settings.resources = {m_scratch / "dev", m_scratch / "bundle"};
  m_settings.api_base = m_server.url();
  m_settings.tracking.collect_endpoint = m_collector.endpoint();
  m_settings.tracking.measurement_id = "G-FLOWTEST01";
  m_settings.tracking.api_secret = "FlowSecret000000000000";
  m_settings.tracking.limits = {2s, 3s};
  m_settings.tracking.retry.first_pause = 1ms;
  m_settings.tracking.state_dir = m_state_dir.installer_dir();
  m_settings.network.lookup_retry.first_pause = 1ms;
  m_settings.network.download_retry.first_pause = 1ms;
  // Breaks are not ridden out here: that is the download's own test.
  m_settings.network.download_retry.outage = 0ms;
  m_state->set_listener(page_events_to(m_window));
}

void InstallFlowFixture::TearDown() {
  m_state->exit_holds().wait(kReportsGuard);
  m_clock.reset();
}

void InstallFlowFixture::route(httplib::Server& server) {
  server.Get("/api/new-version", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(m_mutex);
    m_campaigns.push_back(request.get_param_value("campaignName"));
    // An empty m_version_body stands for the usual success reply naming m_download_url;
    // m_version_status applies either way.
    const std::string body =
        m_version_body.empty() ? nlohmann::json{{"success", true}, {"data", m_download_url}}.dump() : m_version_body;
    response.status = m_version_status;
    response.set_content(body, "application/json");
  });
  server.Get(R"(/packages/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(m_mutex);
    auto found = m_packages.find(request.matches[1]);
    response.set_content(found == m_packages.end() ? std::string(64, 'p') : found->second, "application/octet-stream");
  });
  for (auto [path, sent] :
       {std::pair{"/broken/Vantel-2.1.0.dmg", 3000}, std::pair{"/broken-late/Vantel-2.1.0.dmg", 7400}}) {
    server.Get(path, [this, sent](const httplib::Request&, httplib::Response& response) {
      // Content-Length promises 8000 bytes, but the provider sends fewer and returns false, which
      // makes httplib drop the connection: 3000 sent leaves 5000 missing, 7400 leaves 600.
      response.set_content_provider(8000, "application/octet-stream",
                                    [this, sent](size_t, size_t, httplib::DataSink& sink) {
                                      std::this_thread::sleep_for(300ms);
                                      sink.write(std::string(sent, 'x').data(), sent);
                                      std::this_thread::sleep_for(300ms);
                                      // Twelve seconds pass on the flow's clock without a real
                                      // wait; the 300 ms before it gives the sent bytes time to
                                      // arrive first.
                                      if (m_clock) m_clock->advance(12s);
                                      return false;
                                    });
    });
  }
}

// Registers the package only once it is built. A failed ASSERT_TRUE returns from this method
// alone, leaving the earlier package and address in place while the calling test runs on unless it
// checks. signed_app affects disk images only; a .pkg takes the signing step regardless.
void InstallFlowFixture::publish(const std::string& file, bool signed_app) {
  const fs::path built = built_package(file);
  fs::create_directories(built.parent_path());
  const fs::path work = m_scratch / "work" / file;
  fs::remove_all(work);
  if (file.ends_with(".pkg")) {
    fs::create_directories(work / "Applications");
    ASSERT_TRUE(run_fixture_script("make-app-bundle", {(work / "Applications").string(), "2.4.1"}));
    ASSERT_TRUE(run_fixture_script("sign-app-bundle", {(work / "Applications/Vantel.app").string()}));
    ASSERT_TRUE(run_fixture_script("make-pkg", {work.string(), built.string()}));
  } else {
    const fs::path volume = work / "Vantel 2.4.1";
    fs::create_directories(volume);
    ASSERT_TRUE(run_fixture_script("make-app-bundle", {(volume / "Vantel.app").string(), "2.4.1"}));
    if (signed_app) {
      ASSERT_TRUE(run_fixture_script("sign-app-bundle", {(volume / "Vantel.app").string()}));
    }
    ASSERT_TRUE(run_fixture_script("make-dmg", {volume.string(), built.string()}));
  }
  std::lock_guard lock(m_mutex);
  m_packages[file] = read_file(built);
  // Overwrites an address set earlier, so set_download_url() has to come after publish() to win.
  m_download_url = m_server.url("/packages/" + file);
}

void InstallFlowFixture::set_download_url(std::string url) {
  std::lock_guard lock(m_mutex);
  m_download_url = std::move(url);
}

void InstallFlowFixture::set_version_reply(int status, std::string body) {
  std::lock_guard lock(m_mutex);
  m_version_status = status;
  m_version_body = std::move(body);
}

std::vector<std::string> InstallFlowFixture::campaigns() {
  std::lock_guard lock(m_mutex);
  return m_campaigns;
}

void InstallFlowFixture::reset_machine() {
  m_window = std::make_shared<RecordingWindow>();
  m_state = std::make_shared<install::InstallState>();
  m_state->set_listener(page_events_to(m_window));
  // The old mounts must go before new ones are made: the destructor unmounts by path, so emplace()
  // over a live object would detach the fresh mounts instead.
  m_roots.reset();
  auto roots = PrivateMacosRoots::mount();
  ASSERT_TRUE(roots) << roots.error();
  m_roots.emplace(std::move(*roots));
  fs::remove_all(tmpdir());
  fs::create_directories(tmpdir());
  fs::remove(open_log());
}

InstallFlowFixture::Run InstallFlowFixture::run_flow() {
  OutputCapture capture;
  auto result = install::download_app(m_window, m_state, m_settings);
  // Waiting before finish() gets the reports' output into the text; checking after it keeps the
  // failure message out.
  const bool reports_ended = m_state->exit_holds().wait(kReportsGuard);
  std::string output = capture.finish();
  EXPECT_TRUE(reports_ended) << "a report task still runs";
  return {std::move(result), std::move(output)};
}

}  // namespace vantel::test
