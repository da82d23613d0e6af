// Linux only: the harness's namespaces, and /proc for a tool's state.
// The real installer, end to end, against the vendor stand-in: a successful
// installation of each package kind, a failing version endpoint, a close during
// a slow download, a slow copy or a hanging signature check, a running Vantel
// quit through the page, a second installer started beside the first, reports
// queued while the collector is down, and a copy of the
// executable inside an application bundle that carries its own channel marker.
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <unistd.h>

#include "e2e/e2e_harness.hpp"
#include "support/loopback_socket.hpp"
#include "support/mp_rules.hpp"
#include "support/nginx_server.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_certificates.hpp"

namespace vantel::e2e {
namespace {

constexpr const char* kVersion = "2.4.1";
constexpr const char* kVersionInAddress = "2.4.1.";  // the dot before the extension belongs to it

// Every run starts the flow by itself, without a page command.
#define VANTEL_EXPECT_FLOW_STARTS(run)                                                              \
  ASSERT_TRUE((run).wait_for_line(kFlowStartLine, 30s)) << "no \"" << kFlowStartLine << "\" line\n" \
                                                        << (run).diagnostics()

enum class PackageKind { disk_image, installer_package };

#ifdef VANTEL_PAGE_IS_THE_WEBKIT_DOUBLE
using nlohmann::json;

// What the WebKit double's page loaded and was sent, in order.
std::vector<json> double_page_log(const InstallerRun& run) {
  std::vector<json> entries;
  for (const auto& line : file_lines(run.dir() / "page.jsonl")) entries.push_back(json::parse(line, nullptr, false));
  return entries;
}
#endif

struct RunSpec {
  PackageKind kind = PackageKind::disk_image;
  std::vector<std::string> standin_args;
  fs::path executable = installer_path();
  bool slow = false;                   // a download that lasts minutes instead of about a second
  fs::path tools_first;                // a directory put on PATH before the fake tools, if any
  std::string locale;                  // the system's locale (LANG) when set, with the probe lines on
  std::vector<std::string> env;        // more of the installer's environment ("NAME=value")
  std::vector<std::string> unset_env;  // names taken out of it
};

class InstallerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for private mount and network namespaces";
    auto settings = read_build_settings();
    ASSERT_TRUE(settings) << settings.error();
    m_settings = *settings;
    std::smatch match;
    if (!std::regex_match(m_settings.api_base, match, std::regex(R"(^http://127\.0\.0\.1:(\d+)$)")) ||
        m_settings.collect_endpoint != m_settings.api_base) {
      GTEST_SKIP() << "the installer was built for " << m_settings.api_base << " and " << m_settings.collect_endpoint
                   << "; these runs need both on one loopback stand-in (dev preset)";
    }
    m_port = match[1];
    for (auto& path : {installer_path(), standin_path(), close_window_path()}) {
      ASSERT_TRUE(fs::exists(path)) << "not built: " << path;
    }
    m_work = m_work_dir.emplace("vantel-e2e").path();
    m_xvfb = std::make_unique<test::XvfbServer>();
    ASSERT_FALSE(m_xvfb->display().empty()) << m_xvfb->error();
  }

  void TearDown() override {
    m_xvfb.reset();
    m_work_dir.reset();
  }

  fs::path state_dir() const { return m_work / "config/vantel-installer"; }
  fs::path queue_file() const { return state_dir() / "pending_events.jsonl"; }
  fs::path package_in_tmp(PackageKind kind) const { return m_work / "tmp" / package_name(kind); }
  std::string address(PackageKind kind) const {
    return "http://127.0.0.1:" + m_port + "/packages/" + package_name(kind);
  }
  static std::string package_name(PackageKind kind) {
    return std::string("Vantel-") + kVersion + (kind == PackageKind::disk_image ? ".dmg" : ".pkg");
  }

  // The application the packages carry, built once per test.
  const fs::path& app_fixture() {
    if (m_app.empty()) {
      fs::path app = m_work / "fixture/app/Vantel.app";
      EXPECT_EQ(fixture_script("make-app-bundle", {app.string(), kVersion}), 0);
      // Random bytes keep the package large after compression: many chunks.
      std::mt19937 random(7);
      std::string weight(256 * 1024, '\0');
      for (auto& c : weight) c = static_cast<char>(random());
      write_bytes(app / "Contents/Resources/payload.bin", weight);
      EXPECT_EQ(fixture_script("sign-app-bundle", {app.string()}), 0);
      m_app = app;
    }
    return m_app;
  }

  fs::path package(PackageKind kind) {
    fs::path out = m_work / "packages" / package_name(kind);
    if (fs::exists(out)) return out;
    fs::create_directories(out.parent_path());
    if (kind == PackageKind::disk_image) {
      fs::path volume = m_work / "fixture" / (std::string("Vantel ") + kVersion);
      fs::create_directories(volume);
      fs::copy(app_fixture(), volume / "Vantel.app", fs::copy_options::recursive);
      EXPECT_EQ(fixture_script("make-dmg", {volume.string(), out.string()}), 0);
    } else {
      fs::path payload = m_work / "fixture/payload";
      fs::create_directories(payload / "Applications");
      fs::copy(app_fixture(), payload / "Applications/Vantel.app", fs::copy_options::recursive);
      EXPECT_EQ(fixture_script("make-pkg", {payload.string(), out.string()}), 0);
    }
    return out;
  }

  int fixture_script(const std::string& script, std::vector<std::string> args) {
    args.insert(args.begin(), {"/bin/bash", (fake_tools_dir() / "fixtures" / script).string()});
    return run_to_end(args, m_work / ("fixture-" + script + ".log"));
  }

  // Starts the installer in a sandbox of its own under m_work/<name>; the
  // configuration and temporary directories are shared by the runs of a test.
  std::unique_ptr<InstallerRun> start_run(const std::string& name, const RunSpec& spec) {
    fs::path dir = m_work / name;
    fs::create_directories(dir);
    fs::path served = package(spec.kind);
    std::vector<std::string> argv = {"/bin/bash", sandbox_path().string(), "--dir", dir.string()};
    if (!m_settings.dev_resource_dir.empty()) {
      // The runs choose their channel; the source tree's marker must not.
      argv.insert(argv.end(), {"--hide", (m_settings.dev_resource_dir / "assets").string()});
    }
    argv.insert(argv.end(), {"--standin-bin", standin_path().string()});
    auto size = fs::file_size(served);
    // About a second and a half, or about five minutes.
    auto speed = spec.slow ? std::max<std::uintmax_t>(1, size / 300) : size * 2 / 3 + 1;
    std::vector<std::string> standin = {"--port",           m_port,
                                        "--package",        served.string(),
                                        "--measurement-id", m_settings.measurement_id,
                                        "--record",         (dir / "collected.jsonl").string(),
                                        "--speed",          std::to_string(speed)};
    standin.insert(standin.end(), spec.standin_args.begin(), spec.standin_args.end());
    for (auto& arg : standin) argv.insert(argv.end(), {"--standin", arg});
    argv.insert(argv.end(), {"--", spec.executable.string()});

    std::vector<std::string> env = {
        "PATH=" + (spec.tools_first.empty() ? std::string() : spec.tools_first.string() + ":") +
            (fake_tools_dir() / "bin").string() + ":" + std::getenv("PATH"),
        "DISPLAY=" + m_xvfb->display(), "GDK_BACKEND=x11", "HOME=" + (m_work / "home").string(),
        "XDG_CONFIG_HOME=" + (m_work / "config").string(), "XDG_CACHE_HOME=" + (m_work / "cache").string(),
        "XDG_DATA_HOME=" + (m_work / "data").string(), "TMPDIR=" + (m_work / "tmp").string(),
        "FAKE_OPEN_LOG=" + (dir / "opened.txt").string(), "FAKE_INSTALLER_LOG=" + (dir / "installer-args").string(),
        // Read only by the WebKit double of the Cocoa backend's GNUstep build.
        "VANTEL_WEBKIT_DOUBLE_LOG=" + (dir / "page.jsonl").string(), "VANTEL_API_SECRET=" + m_settings.api_secret};
    std::vector<std::string> unset = {"WAYLAND_DISPLAY"};
    if (!spec.locale.empty()) {
      env.insert(env.end(), {"LANG=" + spec.locale, "VANTEL_PAINT_PROBE=1"});
      unset.insert(unset.end(), {"LANGUAGE", "LC_ALL", "LC_MESSAGES"});
    }
    env.insert(env.end(), spec.env.begin(), spec.env.end());
    unset.insert(unset.end(), spec.unset_env.begin(), spec.unset_env.end());
    for (auto sub : {"home", "config", "cache", "data", "tmp"}) fs::create_directories(m_work / sub);
    auto process = start_process(argv, env, dir / "installer.log", unset);
    EXPECT_TRUE(process) << process.error();
    return std::make_unique<InstallerRun>(dir, process ? std::move(*process) : nullptr);
  }

  // Clicks on the place of the failure view's "Try again" button until `done`
  // holds: the page may still be loading at first. The window is 640 x 444;
  // the button sits at the bottom left of the failure view.
  bool press_try_again_until(InstallerRun& run, const std::function<bool()>& done) {
    return eventually(
        [&] {
          if (done()) return true;
          (void)run.click_in_window(m_xvfb->display(), 80, 406);
          return eventually(done, 2s);
        },
        kRunGuard);
  }

  std::string failure_view_pixels(InstallerRun& run, const std::string& name);

  // Saves the installer's visible window as the PNG `shot`; false when it has
  // no window yet.
  bool screenshot(pid_t pid, const fs::path& shot) {
    auto taken =
        start_process({"/bin/sh", "-c",
                       "id=$(xdotool search --onlyvisible --pid " + std::to_string(pid) +
                           " | head -n 1) && [ -n \"$id\" ] && import -window \"$id\" '" + shot.string() + "'"},
                      {"DISPLAY=" + m_xvfb->display()}, m_work / "shot.log");
    return taken && (*taken)->wait_exit(kRunGuard) == 0;
  }

  // Each expected text starts a line of `lines`, in this order.
  static void expect_lines_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& expected,
                                    const std::string& case_name) {
    auto at = lines.begin();
    for (auto& want : expected) {
      at = std::find_if(at, lines.end(), [&](const std::string& line) { return line.starts_with(want); });
      if (at == lines.end()) {
        ADD_FAILURE() << "case: " << case_name << ": no line starting with \"" << want << "\" in its place";
        return;
      }
      ++at;
    }
  }

  BuildSettings m_settings;
  std::string m_port;
  std::optional<test::ScratchDir> m_work_dir;
  fs::path m_work;
  fs::path m_app;
  std::unique_ptr<test::XvfbServer> m_xvfb;
};

std::string queue_text_or_none(const fs::path& queue) {
  return fs::exists(queue) ? read_file(queue) : std::string("(no queue file)");
}

// The fields every report carries, whatever its event.
void expect_report_form(const CollectedReport& report, const std::string& channel, const std::string& case_name) {
  SCOPED_TRACE("case: " + case_name + ", eid " + report.eid);
  EXPECT_EQ(report.content_type, "application/json");
  const auto& payload = report.payload;
  ASSERT_TRUE(payload.is_object());
  std::string client_id = payload.value("client_id", "");
  EXPECT_TRUE(
      std::regex_match(client_id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << client_id;
  ASSERT_EQ(payload["events"].size(), 1u);
  EXPECT_EQ(payload["events"][0].value("name", ""), "click");
  const auto& params = payload["events"][0]["params"];
  EXPECT_EQ(params.value("site_version", ""), "installer");
  EXPECT_EQ(params.value("source_id", ""), client_id);
  EXPECT_EQ(report.ext2, channel);
  EXPECT_TRUE(test::meets_mp_rules(payload.dump(), {.realtime = true, .now = report.received}));
}

struct SuccessCase {
  const char* name;
  PackageKind kind;
  std::vector<std::string> install_lines;  // after "[RUST] download_app 执行完成"
};

void PrintTo(const SuccessCase& c, std::ostream* out) { *out << c.name; }

class SuccessfulRun : public InstallerEndToEnd, public ::testing::WithParamInterface<SuccessCase> {};

TEST_P(SuccessfulRun, InstallsLaunchesReportsStartThenSuccessAndExits) {
  const SuccessCase& c = GetParam();
  auto run = start_run("run", {.kind = c.kind});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  auto status = run->wait_exit();
  ASSERT_TRUE(status) << "case: " << c.name << ": the installer did not end\n" << run->diagnostics();
  EXPECT_EQ(*status, 0) << "case: " << c.name << "\n" << run->diagnostics();

  auto lines = run->output_lines();
  std::string saved = package_in_tmp(c.kind).string();
  std::vector<std::string> expected = {
      std::string(kFlowStartLine),
      "channel:default",
      R"(响应体内容: {"success":true,"data":")" + address(c.kind) + R"("})",
      "实际下载地址: " + address(c.kind),
      "已下载: ",
      "下载完成: \"" + saved + "\"",
      "[TRACK] installer_success confirmed",
      "[RUST] download_app 执行完成",
  };
  expected.insert(expected.end(), c.install_lines.begin(), c.install_lines.end());
  expected.push_back("[RUST] installer_success");
  expect_lines_in_order(lines, expected, c.name);

  // Every chunk logged; the last one completes the package.
  std::regex progress_line(R"(已下载: (\d+) bytes, 当前块大小: (\d+) bytes, 进度: (\d+\.\d\d)%)");
  std::smatch last;
  for (auto& line : lines) {
    if (!line.starts_with("已下载: ")) continue;
    EXPECT_TRUE(std::regex_match(line, last, progress_line)) << "case: " << c.name << ": " << line;
  }
  ASSERT_FALSE(last.empty()) << "case: " << c.name;
  EXPECT_EQ(last[1].str(), std::to_string(fs::file_size(package(c.kind)))) << "case: " << c.name;
  EXPECT_EQ(last[3].str(), "100.00") << "case: " << c.name;

  // The package as served, the application as packed, launched from /Applications.
  EXPECT_EQ(read_file(saved), read_file(package(c.kind))) << "case: " << c.name;
  for (auto relative :
       {"Contents/MacOS/Vantel", "Contents/Resources/payload.bin", "Contents/_CodeSignature/CodeResources"}) {
    fs::path installed = run->applications() / "Vantel.app" / relative;
    EXPECT_TRUE(fs::exists(installed)) << "case: " << c.name << ": " << installed;
    EXPECT_EQ(read_file(installed), read_file(app_fixture() / relative)) << "case: " << c.name << ": " << relative;
  }
  // `open` was waited for: launched exactly once.
  EXPECT_EQ(read_file(run->opened_log()), "/Applications/Vantel.app\n") << "case: " << c.name;
  if (c.kind == PackageKind::installer_package) {
    using namespace std::string_literals;
    // Root's own copy of the verified package, never the user's file.
    const std::string args = read_file(run->dir() / "installer-args");
    EXPECT_TRUE(args.starts_with("-pkg\0/tmp/vantel-pkg."s) && args.ends_with("/package.pkg\0-target\0/\0"s))
        << "case: " << c.name << ": the arguments the privileged installer received: " << args;
  }
  EXPECT_FALSE(fs::exists(run->volumes() / (std::string("Vantel ") + kVersion)))
      << "case: " << c.name << ": the image is still attached";

  auto standin = run->standin_lines();
  EXPECT_NE(std::find(standin.begin(), standin.end(),
                      "GET /api/new-version?version=0.0.1&platform=darwin&campaignName=default -> 200"),
            standin.end())
      << "case: " << c.name << "\n"
      << run->diagnostics();

  auto reports = run->reports();
  ASSERT_EQ(eids_of(reports, false), (std::vector<std::string>{"installer_start", "installer_success"}))
      << "case: " << c.name << "\n"
      << run->diagnostics();
  for (auto& report : reports) {
    EXPECT_EQ(report.status, 204) << "case: " << c.name;
    expect_report_form(report, "default", c.name);
  }
  EXPECT_EQ(reports[0].remark, std::string("version=") + kVersionInAddress) << "case: " << c.name;
  EXPECT_TRUE(std::regex_match(reports[1].remark, std::regex(R"(duration=\d+s, version=2\.4\.1\.)")))
      << "case: " << c.name << ": " << reports[1].remark;
  EXPECT_EQ(reports[0].payload["client_id"], reports[1].payload["client_id"]) << "case: " << c.name;
  EXPECT_EQ(read_file(state_dir() / "ga_client_id"), reports[0].payload.value("client_id", "")) << "case: " << c.name;
  EXPECT_FALSE(fs::exists(queue_file())) << "case: " << c.name << ": " << queue_text_or_none(queue_file());
#ifdef VANTEL_PAGE_IS_THE_WEBKIT_DOUBLE
  // The installer's own page came through the scheme handler, bridge first.
  auto page = double_page_log(*run);
  ASSERT_FALSE(page.empty()) << "case: " << c.name;
  EXPECT_EQ(page.front(), json({{"loaded", "vantel://localhost/index.html"}, {"bridge", true}})) << "case: " << c.name;
#endif
}

INSTANTIATE_TEST_SUITE_P(PackageKinds, SuccessfulRun,
                         ::testing::Values(SuccessCase{"disk image",
                                                       PackageKind::disk_image,
                                                       {"开始自动安装: \"", "挂载路径: /Volumes/Vantel 2.4.1",
                                                        "找到 app: \"/Volumes/Vantel 2.4.1/Vantel.app\"",
                                                        "已复制到 /Applications", "已卸载镜像", "应用已启动"}},
                                           SuccessCase{"installer package",
                                                       PackageKind::installer_package,
                                                       {"开始 pkg 安装: \"", "应用已启动"}}),
                         [](const ::testing::TestParamInfo<SuccessCase>& info) {
                           return info.param.kind == PackageKind::disk_image ? std::string("DiskImage")
                                                                             : std::string("InstallerPackage");
                         });

TEST_F(InstallerEndToEnd, FailingVersionEndpointReportsFailureAndLeavesWindowOpen) {
  auto run = start_run("run", {.standin_args = {"--version-fail"}});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  ASSERT_TRUE(run->wait_for_report("installer_fail", kReportGuard)) << run->diagnostics();

  // Closing works only on a window that is still there.
  ASSERT_TRUE(run->close_window(m_xvfb->display())) << "the window did not stay open\n" << run->diagnostics();
  auto status = run->wait_exit();
  ASSERT_TRUE(status) << "the installer did not end after its window closed\n" << run->diagnostics();
  EXPECT_EQ(*status, 0) << run->diagnostics();

  // The failure alone: no start report before it, no cancel after the close.
  auto reports = run->reports();
  ASSERT_EQ(eids_of(reports, false), std::vector<std::string>{"installer_fail"}) << run->diagnostics();
  expect_report_form(reports[0], "default", "version endpoint fails");
  // Three parts: the code, the message (ending with the error page it quotes,
  // its line breaks sent as spaces), and the progress; nothing after the
  // progress, which has a parameter of its own too.
  const std::string& remark = reports[0].remark;
  EXPECT_TRUE(remark.starts_with("Error_Code=unknown; Error_Message=解析版本接口响应失败: ")) << remark;
  EXPECT_NE(remark.find(", body=<!DOCTYPE html>"), std::string::npos) << remark;
  EXPECT_TRUE(remark.ends_with("</html> ; Progress=0.00")) << remark;
  const auto& params = reports[0].payload["events"][0]["params"];
  EXPECT_EQ(params.value("progress", ""), "0.00");
  EXPECT_EQ(params.value("error_kind", ""), "server");

  EXPECT_FALSE(run->has_line("[RUST] installer_success"));
  EXPECT_FALSE(run->has_line("[RUST] download_app 执行完成"));
  EXPECT_TRUE(fs::is_empty(run->applications()));
  EXPECT_FALSE(fs::exists(queue_file())) << queue_text_or_none(queue_file());
#ifdef VANTEL_PAGE_IS_THE_WEBKIT_DOUBLE
  // What shows the failure view: the failed status, sent to the page.
  auto page = double_page_log(*run);
  auto failed = std::find_if(page.begin(), page.end(), [](const json& entry) {
    return entry.value("event", "") == "install_status" && entry["payload"]["failure"].is_object();
  });
  ASSERT_NE(failed, page.end()) << json(page).dump(1);
  EXPECT_EQ((*failed)["payload"]["phase"], "failed") << failed->dump();
  EXPECT_EQ((*failed)["payload"]["failure"]["kind"], "server") << failed->dump();
#endif
}

// The failure view's "Try again" starts a new flow through the page: the
// lookup is made again, and this time the install goes through to the end.
TEST_F(InstallerEndToEnd, TryAgainAfterAFailedLookupLooksUpAgainAndInstalls) {
  auto run = start_run("run", {.standin_args = {"--version-fail-first", "5"}});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  ASSERT_TRUE(run->wait_for_report("installer_fail", kReportGuard)) << run->diagnostics();

  auto lookups = [&] {
    return std::ranges::count_if(run->standin_lines(),
                                 [](const std::string& line) { return line.starts_with("GET /api/new-version?"); });
  };
  // The flow itself tried five lookups; "Try again" brings the sixth.
  bool looked_up_again = press_try_again_until(*run, [&] { return lookups() >= 6; });
  ASSERT_TRUE(looked_up_again) << "Try again was never pressed\n" << run->diagnostics();

  auto status = run->wait_exit();
  ASSERT_TRUE(status) << "the second flow did not end the installer\n" << run->diagnostics();
  EXPECT_EQ(*status, 0) << run->diagnostics();
  EXPECT_EQ(lookups(), 6) << run->diagnostics();
  EXPECT_TRUE(run->has_line("[RUST] install_success")) << run->diagnostics();
  EXPECT_TRUE(fs::exists(run->applications() / "Vantel.app/Contents/Info.plist")) << run->diagnostics();
  auto eids = eids_of(run->reports(), false);
  ASSERT_FALSE(eids.empty()) << run->diagnostics();
  EXPECT_EQ(eids.front(), "installer_fail") << run->diagnostics();
  std::ranges::sort(eids);
  EXPECT_EQ(eids, (std::vector<std::string>{"installer_fail", "installer_start", "installer_success"}))
      << run->diagnostics();
}

std::string pixel(const fs::path& png, int x, int y);

// The package arrives in about a second, before the page may have heard any
// progress, and the image then takes its time to attach: the page, which
// pulls the status, holds the bar full for the installing phase, not at 0 %.
TEST_F(InstallerEndToEnd, FastDownloadThenSlowAttachShowsTheBarFull) {
  const fs::path tools = m_work / "slow-hdiutil";
  const fs::path attaching = m_work / "attaching";
  const fs::path release = m_work / "release-attach";
  // Waits for the test's word, bounded so that a failed test never leaves it hanging.
  write_bytes(tools / "hdiutil", "#!/bin/bash\nif [[ $1 == attach ]]; then\n  : > '" + attaching.string() +
                                     "'\n  for _ in $(seq 1200); do [[ -e '" + release.string() +
                                     "' ]] && break; /bin/sleep 0.1; done\nfi\nexec '" +
                                     (fake_tools_dir() / "bin/hdiutil").string() + "' \"$@\"\n");
  fs::permissions(tools / "hdiutil", fs::perms::owner_all);

  auto run = start_run("run", {.tools_first = tools});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  ASSERT_TRUE(eventually([&] { return fs::exists(attaching); }, kRunGuard)) << run->diagnostics();
  auto pid = run->installer_pid();
  ASSERT_TRUE(pid) << run->diagnostics();

  const fs::path shot = binary_dir() / "test-artifacts/e2e-installing-phase.png";
  fs::create_directories(shot.parent_path());
  std::string bar_end;
  bool full = eventually(
      [&] {
        if (!screenshot(*pid, shot)) return false;
        bar_end = pixel(shot, 580, 408);
        return bar_end == "0,111,238";
      },
      60s);
  write_bytes(release, "");
  EXPECT_TRUE(full) << "the bar's right end is " << bar_end << ", not the fill colour\n" << run->diagnostics();

  auto status = run->wait_exit();
  ASSERT_TRUE(status) << run->diagnostics();
  EXPECT_EQ(*status, 0) << run->diagnostics();
  EXPECT_TRUE(run->has_line("[RUST] installer_success")) << run->diagnostics();
}

// The administrator prompt closed without a password: the run fails, the
// page offers Try again, and pressing it asks again, installing from the
// package already downloaded without asking the server for it a second time.
TEST_F(InstallerEndToEnd, CancelledPromptThenTryAgainAsksAgainWithoutFetchingThePackageAgain) {
  const fs::path tools = m_work / "cancel-once";
  const fs::path prompts = m_work / "prompts";
  const fs::path cancelled = m_work / "cancelled-once";
  write_bytes(tools / "osascript", "#!/bin/bash\necho called >> '" + prompts.string() + "'\nif [[ ! -e '" +
                                       cancelled.string() + "' ]]; then\n  : > '" + cancelled.string() +
                                       "'\n  echo '0:0: execution error: User canceled. (-128)' >&2\n  exit 1\nfi\n"
                                       "exec '" +
                                       (fake_tools_dir() / "bin/osascript").string() + "' \"$@\"\n");
  fs::permissions(tools / "osascript", fs::perms::owner_all);

  auto run = start_run("run", {.kind = PackageKind::installer_package, .tools_first = tools});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  ASSERT_TRUE(run->wait_for_report("installer_fail", kReportGuard)) << run->diagnostics();

  auto prompt_count = [&] { return file_lines(prompts).size(); };
  bool asked_again = press_try_again_until(*run, [&] { return prompt_count() >= 2; });
  ASSERT_TRUE(asked_again) << "Try again was never pressed\n" << run->diagnostics();

  auto status = run->wait_exit();
  ASSERT_TRUE(status) << "the second flow did not end the installer\n" << run->diagnostics();
  EXPECT_EQ(*status, 0) << run->diagnostics();
  EXPECT_EQ(prompt_count(), 2u) << run->diagnostics();
  EXPECT_TRUE(run->has_line("[RUST] install_success")) << run->diagnostics();
  const auto package_requests = std::ranges::count_if(
      run->standin_lines(), [](const std::string& line) { return line.starts_with("GET /packages/"); });
  EXPECT_EQ(package_requests, 1) << run->diagnostics();
  EXPECT_TRUE(run->has_line("使用已下载的安装包: ")) << run->diagnostics();
  // Each run reports as one run does: the first fails after its success
  // report (the download went through), the second succeeds.
  auto eids = eids_of(run->reports(), false);
  std::ranges::sort(eids);
  EXPECT_EQ(eids, (std::vector<std::string>{"installer_fail", "installer_start", "installer_start", "installer_success",
                                            "installer_success"}))
      << run->diagnostics();
}

// The application is installed but `open` fails: the page offers "Open
// Vantel", which runs open again, and nothing else, and the window closes
// once it succeeds.
TEST_F(InstallerEndToEnd, OpenVantelAfterAFailedLaunchOpensItWithoutInstallingAgain) {
  const fs::path tools = m_work / "open-fails-once";
  const fs::path opens = m_work / "opens";
  const fs::path failed = m_work / "failed-once";
  write_bytes(tools / "open",
              "#!/bin/bash\necho \"$1\" >> '" + opens.string() + "'\nif [[ ! -e '" + failed.string() +
                  "' ]]; then\n  : > '" + failed.string() +
                  "'\n  echo 'LSOpenURLsWithRole() failed with error -10810' >&2\n  exit 1\nfi\nexec '" +
                  (fake_tools_dir() / "bin/open").string() + "' \"$@\"\n");
  fs::permissions(tools / "open", fs::perms::owner_all);

  auto run = start_run("run", {.tools_first = tools});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  ASSERT_TRUE(run->wait_for_report("installer_fail", kReportGuard)) << run->diagnostics();
  EXPECT_TRUE(run->has_line("[RUST] 失败类型: launch_failed")) << run->diagnostics();

  // The primary button stands where "Try again" does.
  bool opened_again = press_try_again_until(*run, [&] { return file_lines(opens).size() >= 2; });
  ASSERT_TRUE(opened_again) << "Open Vantel was never pressed\n" << run->diagnostics();

  auto status = run->wait_exit();
  ASSERT_TRUE(status) << "the window did not close after Vantel opened\n" << run->diagnostics();
  EXPECT_EQ(*status, 0) << run->diagnostics();
  EXPECT_EQ(file_lines(opens), (std::vector<std::string>{"/Applications/Vantel.app", "/Applications/Vantel.app"}));
  EXPECT_TRUE(run->has_line("应用已启动")) << run->diagnostics();
  const auto installs = std::ranges::count_if(
      run->output_lines(), [](const std::string& line) { return line.starts_with("开始自动安装: "); });
  EXPECT_EQ(installs, 1) << run->diagnostics();
  EXPECT_EQ(std::ranges::count(run->output_lines(), std::string(kFlowStartLine)), 1) << run->diagnostics();
  auto eids = eids_of(run->reports(), false);
  std::ranges::sort(eids);
  EXPECT_EQ(eids, (std::vector<std::string>{"installer_fail", "installer_start", "installer_success"}))
      << run->diagnostics();
}

// The close button, and the signals of a log-out, a kill and Ctrl-C, which
// take the same path: the cancel report goes out and the process ends with 0.
TEST_F(InstallerEndToEnd, ClosingDuringSlowDownloadReportsCancelWithElapsedSeconds) {
  struct Case {
    std::string name;
    int signal;  // 0: the window's close button
  };
  const Case cases[] = {{"close-button", 0}, {"sigterm", SIGTERM}, {"sigint", SIGINT}, {"sighup", SIGHUP}};
  for (const Case& c : cases) {
    auto launched = Clock::now();
    // A collector that takes a second per report, as a distant one may: the
    // download goes on meanwhile, and the cancel must stay the only report.
    auto run = start_run(c.name, {.standin_args = {"--collect-delay-ms", "1000"}, .slow = true});
    VANTEL_EXPECT_FLOW_STARTS(*run);
    ASSERT_TRUE(run->wait_for_line("已下载: ", kReportGuard)) << "case: " << c.name << "\n" << run->diagnostics();
    ASSERT_TRUE(run->wait_for_report("installer_start", kReportGuard)) << "case: " << c.name << "\n"
                                                                       << run->diagnostics();

    if (c.signal == 0) {
      ASSERT_TRUE(run->close_window(m_xvfb->display())) << run->diagnostics();
    } else {
      auto pid = run->installer_pid();
      ASSERT_TRUE(pid) << "case: " << c.name;
      ASSERT_EQ(::kill(*pid, c.signal), 0) << "case: " << c.name;
    }
    auto status = run->wait_exit();
    ASSERT_TRUE(status) << "case: " << c.name << ": the installer did not end after its window closed\n"
                        << run->diagnostics();
    EXPECT_EQ(*status, 0) << "case: " << c.name << "\n" << run->diagnostics();
    auto seconds_since_launch = std::chrono::ceil<std::chrono::seconds>(Clock::now() - launched).count();

    auto reports = run->reports();
    ASSERT_EQ(eids_of(reports, false), (std::vector<std::string>{"installer_start", "installer_cancel"}))
        << "case: " << c.name << "\nqueue: " << queue_text_or_none(queue_file()) << "\n"
        << run->diagnostics();
    expect_report_form(reports[1], "default", "close during download");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(reports[1].remark, match, std::regex(R"(duration=(\d+)s, version=2\.4\.1\.)")))
        << "case: " << c.name << ": " << reports[1].remark;
    EXPECT_LE(std::stoll(match[1]), seconds_since_launch) << reports[1].remark;

    EXPECT_FALSE(run->has_line("下载完成: ")) << "case: " << c.name;
    EXPECT_TRUE(fs::is_empty(run->applications())) << "case: " << c.name;
    auto partial = package_in_tmp(PackageKind::disk_image);
    ASSERT_TRUE(fs::exists(partial)) << "case: " << c.name;
    EXPECT_LT(fs::file_size(partial), fs::file_size(package(PackageKind::disk_image))) << "case: " << c.name;
    // Each case starts with an empty queue, whatever the last one left.
    fs::remove_all(state_dir());
  }
}

// The window closed while cp copies into /Applications: the process stays until
// the copy and its clean-up are done, then ends without launching anything.
TEST_F(InstallerEndToEnd, ClosingDuringASlowCopyFinishesItAndLaunchesNothing) {
  const fs::path tools = m_work / "slow-cp";
  const fs::path copy_started = m_work / "copy-started";
  const std::string real_cp = fs::exists("/usr/bin/cp") ? "/usr/bin/cp" : "/bin/cp";
  // Longer than the exit's grace for reports, so only the wait for the copy keeps the process.
  write_bytes(tools / "cp",
              "#!/bin/bash\n: > '" + copy_started.string() + "'\n/bin/sleep 6\nexec " + real_cp + " \"$@\"\n");
  fs::permissions(tools / "cp", fs::perms::owner_all);
  const fs::path dir = m_work / "run";
  ASSERT_EQ(fixture_script("make-app-bundle", {(dir / "Applications/Vantel.app").string(), "1.0.0"}), 0);

  auto run = start_run("run", {.tools_first = tools});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  ASSERT_TRUE(eventually([&] { return fs::exists(copy_started); }, kRunGuard)) << run->diagnostics();
  ASSERT_TRUE(run->close_window(m_xvfb->display())) << run->diagnostics();
  auto status = run->wait_exit();
  ASSERT_TRUE(status) << "the installer did not end after its window closed\n" << run->diagnostics();
  EXPECT_EQ(*status, 0) << run->diagnostics();

  std::vector<std::string> applications;
  for (const auto& entry : fs::directory_iterator(run->applications())) applications.push_back(entry.path().filename());
  EXPECT_EQ(applications, std::vector<std::string>{"Vantel.app"}) << "one bundle, no hidden earlier copy";
  for (auto relative : {"Contents/MacOS/Vantel", "Contents/Resources/payload.bin", "Contents/Resources/version.txt",
                        "Contents/_CodeSignature/CodeResources"}) {
    EXPECT_EQ(read_file(run->applications() / "Vantel.app" / relative), read_file(app_fixture() / relative))
        << relative;
  }
  EXPECT_FALSE(fs::exists(run->volumes() / (std::string("Vantel ") + kVersion))) << "the image is still attached";
  EXPECT_EQ(read_file(run->opened_log()), "") << "launched after the close";
  expect_lines_in_order(run->output_lines(), {"已复制到 /Applications", "已卸载镜像", "窗口已关闭，不启动应用"},
                        "close during the copy");
  EXPECT_FALSE(run->has_line("应用已启动"));
  // The success was reported before the installation; the close after it is no cancellation.
  EXPECT_EQ(eids_of(run->reports(), false), (std::vector<std::string>{"installer_start", "installer_success"}))
      << run->diagnostics();
}

// The Vantel to be replaced is running: the window shows the running-Vantel
// view, its "Quit Vantel" (clicked in the real window) asks the app to quit,
// and the installation goes on by itself once it has.
TEST_F(InstallerEndToEnd, RunningVantelIsQuitThroughThePageAndTheInstallGoesOn) {
  const fs::path dir = m_work / "run";
  ASSERT_EQ(fixture_script("make-app-bundle", {(dir / "Applications/Vantel.app").string(), "1.0.0"}), 0);
  // A real program inside the bundle, so the process's executable lies there.
  fs::copy_file("/bin/sleep", dir / "Applications/Vantel.app/Contents/MacOS/Vantel",
                fs::copy_options::overwrite_existing);
  // Started inside the sandbox, where the installer sees it at /Applications,
  // just before the image is attached; the installer's children cannot hold it.
  const fs::path tools = m_work / "starts-vantel";
  const fs::path app_pid = m_work / "vantel.pid";
  write_bytes(tools / "hdiutil",
              "#!/bin/bash\nif [[ $1 == attach && ! -e '" + app_pid.string() +
                  "' ]]; then\n"
                  "  app=/Applications/Vantel.app/Contents/MacOS/Vantel\n"
                  "  setsid \"$app\" 600 < /dev/null > /dev/null 2>&1 &\n"
                  "  echo $! > '" +
                  app_pid.string() +
                  "'\n"
                  "  for _ in $(seq 200); do [[ $(readlink /proc/$!/exe) == \"$app\" ]] && break; sleep 0.05; done\n"
                  "fi\nexec '" +
                  (fake_tools_dir() / "bin/hdiutil").string() + "' \"$@\"\n");
  fs::permissions(tools / "hdiutil", fs::perms::owner_all);

  auto run = start_run("run", {.tools_first = tools});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  ASSERT_TRUE(run->wait_for_line("应用正在运行, 等待其退出: \"/Applications/Vantel.app\"", kRunGuard))
      << run->diagnostics();
  const pid_t app = static_cast<pid_t>(std::stol(read_file(app_pid)));
  EXPECT_EQ(::kill(app, 0), 0) << "Vantel runs while the view is up";
  EXPECT_FALSE(run->has_line("已复制到")) << "nothing copied while it runs";

  // "Quit Vantel" stands where the failure view's primary button does.
  const bool quit = press_try_again_until(*run, [&] { return run->has_line("已请求应用退出"); });
  ASSERT_TRUE(quit) << "Quit Vantel was never pressed\n" << run->diagnostics();
  auto status = run->wait_exit();
  ::kill(app, SIGKILL);  // only if the test failed: it was asked to quit already
  ASSERT_TRUE(status) << run->diagnostics();
  EXPECT_EQ(*status, 0) << run->diagnostics();
  expect_lines_in_order(run->output_lines(),
                        {"应用正在运行, 等待其退出: ", "已请求应用退出 (pid " + std::to_string(app) + ")", "应用已退出",
                         "已替换到位: \"/Applications/Vantel.app\"", "已复制到 /Applications", "应用已启动"},
                        "running Vantel");
  EXPECT_EQ(read_file(run->applications() / "Vantel.app/Contents/Resources/version.txt"), std::string(kVersion) + "\n");
  std::vector<std::string> applications;
  for (const auto& entry : fs::directory_iterator(run->applications())) applications.push_back(entry.path().filename());
  EXPECT_EQ(applications, std::vector<std::string>{"Vantel.app"});
}

// False once `pid` is gone or a zombie nobody has reaped yet.
bool process_running(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// A second installer of the same user, started while the first downloads into
// the shared temporary directory, ends by itself: no version lookup, no
// download, nothing in /Applications, and the first one's file goes on growing.
TEST_F(InstallerEndToEnd, SecondInstallerOfTheUserEndsWithoutTouchingAnything) {
  auto first = start_run("first", {.slow = true});
  VANTEL_EXPECT_FLOW_STARTS(*first);
  const fs::path partial = package_in_tmp(PackageKind::disk_image);
  ASSERT_TRUE(eventually([&] { return fs::exists(partial) && fs::file_size(partial) > 0; }, kRunGuard))
      << first->diagnostics();
  const auto first_pid = first->installer_pid();
  ASSERT_TRUE(first_pid);

  auto second = start_run("second", {});
  auto status = second->wait_exit();
  ASSERT_TRUE(status) << "the second installer did not end\n" << second->diagnostics();
  EXPECT_EQ(*status, 0) << second->diagnostics();
  EXPECT_TRUE(second->has_line("另一个安装程序正在运行 (pid " + std::to_string(*first_pid) + ")，本次不再安装"))
      << second->diagnostics();
  EXPECT_FALSE(second->has_line(std::string(kFlowStartLine))) << second->diagnostics();
  EXPECT_FALSE(std::ranges::any_of(second->standin_lines(), [](const std::string& line) {
    return line.starts_with("GET /");
  })) << second->diagnostics();
  EXPECT_TRUE(fs::is_empty(second->applications()));

  const auto before = fs::file_size(partial);
  EXPECT_TRUE(first->running()) << first->diagnostics();
  EXPECT_TRUE(eventually([&] { return fs::exists(partial) && fs::file_size(partial) > before; }, kRunGuard))
      << "the first installer's download stopped\n"
      << first->diagnostics();
  ASSERT_TRUE(first->close_window(m_xvfb->display())) << first->diagnostics();
  EXPECT_TRUE(first->wait_exit()) << first->diagnostics();
}

// The window closes while the package's signature check hangs: the installer
// ends within its grace for reports and takes the check (and its group) with it.
TEST_F(InstallerEndToEnd, ClosingDuringAHangingSignatureCheckLeavesNoToolRunning) {
  const fs::path tools = m_work / "hanging-spctl";
  const fs::path spctl_pid = m_work / "spctl.pid";
  write_bytes(tools / "spctl", "#!/bin/sh\necho $$ > '" + spctl_pid.string() + "'\nexec sleep 600\n");
  fs::permissions(tools / "spctl", fs::perms::owner_all);

  auto run = start_run("run", {.kind = PackageKind::installer_package, .tools_first = tools});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  ASSERT_TRUE(eventually([&] { return !read_file(spctl_pid).empty(); }, kRunGuard)) << run->diagnostics();
  const pid_t check = static_cast<pid_t>(std::stol(read_file(spctl_pid)));
  ASSERT_TRUE(process_running(check));
  ASSERT_TRUE(run->close_window(m_xvfb->display())) << run->diagnostics();
  auto status = run->wait_exit();
  ASSERT_TRUE(status) << "the installer did not end after its window closed\n" << run->diagnostics();
  EXPECT_EQ(*status, 0) << run->diagnostics();
  EXPECT_TRUE(eventually([&] { return !process_running(check); }, 30s)) << "spctl outlived the installer";
  EXPECT_FALSE(fs::exists(run->opened_log()) && !read_file(run->opened_log()).empty());
  EXPECT_FALSE(fs::exists(run->dir() / "installer-args")) << "the installer ran";
}

TEST_F(InstallerEndToEnd, ReportsQueuedWhileCollectorFailsGoOutFirstOnTheNextRun) {
  auto first = start_run("first", {.standin_args = {"--collect-status", "503"}});
  VANTEL_EXPECT_FLOW_STARTS(*first);
  auto status = first->wait_exit();
  ASSERT_TRUE(status) << first->diagnostics();
  EXPECT_EQ(*status, 0) << "the installation goes on without the collector\n" << first->diagnostics();
  EXPECT_TRUE(first->has_line("[TRACK] installer_success queued (will retry), err=")) << first->diagnostics();
  EXPECT_TRUE(eids_of(first->reports()).empty()) << "the collector accepted nothing";

  auto queued = file_lines(queue_file());
  ASSERT_EQ(queued.size(), 2u) << queue_text_or_none(queue_file());
  std::vector<nlohmann::ordered_json> queued_payloads;
  for (auto& line : queued) queued_payloads.push_back(nlohmann::ordered_json::parse(line, nullptr, false));
  EXPECT_EQ(queued_payloads[0]["events"][0]["params"].value("eid", ""), "installer_start");
  EXPECT_EQ(queued_payloads[1]["events"][0]["params"].value("eid", ""), "installer_success");

  auto second = start_run("second", {});
  status = second->wait_exit();
  ASSERT_TRUE(status) << second->diagnostics();
  EXPECT_EQ(*status, 0) << second->diagnostics();

  auto reports = second->reports();
  ASSERT_EQ(eids_of(reports, false),
            (std::vector<std::string>{"installer_start", "installer_success", "installer_start", "installer_success"}))
      << second->diagnostics();
  // The old lines go first, as they were queued: with the id they were queued
  // with and the first run's session, dated when they were made when that is
  // more than a moment ago.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("queued line " + std::to_string(i));
    auto sent = reports[i].payload;
    auto line = queued_payloads[i];
    const auto made = line["made_at_micros"];
    ASSERT_TRUE(made.is_number_integer()) << line.dump();
    line.erase("made_at_micros");
    if (sent.contains("timestamp_micros")) {
      EXPECT_EQ(sent["timestamp_micros"], made);
      EXPECT_EQ(sent["events"][0]["timestamp_micros"], made);
      sent.erase("timestamp_micros");
      sent["events"][0].erase("timestamp_micros");
    }
    EXPECT_EQ(sent, line) << "the params as queued, report_id and session_id included";
  }
  for (auto& report : reports) {
    EXPECT_EQ(report.status, 204);
    EXPECT_EQ(report.payload["client_id"], queued_payloads[0]["client_id"]) << "one client id across runs";
    EXPECT_TRUE(test::meets_mp_rules(report.payload.dump(), {.realtime = true, .now = report.received}));
  }
  for (auto& line : queued) EXPECT_TRUE(test::meets_mp_rules(line, {.form = test::MpForm::Queued, .realtime = true}));
  EXPECT_FALSE(fs::exists(queue_file())) << queue_text_or_none(queue_file());
}

TEST_F(InstallerEndToEnd, CopyInsideAnAppBundleReportsTheBundlesChannel) {
  fs::path bundle = m_work / "X.app/Contents";
  fs::create_directories(bundle / "MacOS");
  fs::copy_file(installer_path(), bundle / "MacOS/vantel_installer");
  write_bytes(bundle / "Resources/assets/.campaign", "  facebook\n");
  write_bytes(bundle / "Resources/assets/campaigns.json",
              R"({"default":{"name":"Vantel","download_url":"https://example.invalid/d"},)"
              R"("facebook":{"name":"Vantel for Facebook","download_url":"https://example.invalid/f"}})");

  auto run = start_run("run", {.executable = bundle / "MacOS/vantel_installer"});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  auto status = run->wait_exit();
  ASSERT_TRUE(status) << run->diagnostics();
  EXPECT_EQ(*status, 0) << run->diagnostics();

  EXPECT_TRUE(run->has_line("channel:facebook")) << run->diagnostics();
  auto standin = run->standin_lines();
  EXPECT_NE(std::find(standin.begin(), standin.end(),
                      "GET /api/new-version?version=0.0.1&platform=darwin&campaignName=facebook -> 200"),
            standin.end())
      << run->diagnostics();
  auto reports = run->reports();
  ASSERT_EQ(eids_of(reports, false), (std::vector<std::string>{"installer_start", "installer_success"}))
      << run->diagnostics();
  for (auto& report : reports) expect_report_form(report, "facebook", "bundle marker");
  EXPECT_TRUE(fs::exists(run->applications() / "Vantel.app/Contents/MacOS/Vantel"));
}

}  // namespace
}  // namespace vantel::e2e

namespace vantel::e2e {
namespace {

// The colour of one pixel of a PNG, as "r,g,b".
std::string pixel(const fs::path& png, int x, int y) {
  const fs::path out = png.string() + ".pixel";
  const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  const std::string format =
      "%[fx:int(255*" + at + ".r+.5)],%[fx:int(255*" + at + ".g+.5)],%[fx:int(255*" + at + ".b+.5)]";
  run_to_end({"/usr/bin/convert", png.string(), "-format", format, "info:"}, out);
  return read_file(out);
}

TEST_F(InstallerEndToEnd, EmbeddedPageRendersTheDefaultSlidesAndTheProgressPanel) {
  auto run = start_run("run", {.slow = true});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  ASSERT_TRUE(run->wait_for_line("已下载: ", kReportGuard)) << run->diagnostics();
  auto pid = run->installer_pid();
  ASSERT_TRUE(pid) << run->diagnostics();

  // The page has loaded its script, style sheet and first slide once the
  // carousel shows its text on the page background; give it a moment. The
  // style sheet paints the background before the first render, which waits
  // for the first slide's picture, so the panel is waited for as well.
  const fs::path shot = binary_dir() / "test-artifacts/e2e-installer-page.png";
  fs::create_directories(shot.parent_path());
  bool painted = eventually(
      [&] {
        return screenshot(*pid, shot) && pixel(shot, 5, 5) == "226,239,253" && pixel(shot, 5, 400) == "255,255,255";
      },
      60s);
  EXPECT_TRUE(painted) << "the page never showed its background and panel: "
                          "the style sheet or the script was not served\n"
                       << run->diagnostics();
  EXPECT_EQ(pixel(shot, 5, 400), "255,255,255") << "the white progress panel";
  EXPECT_EQ(pixel(shot, 580, 408), "221,221,221") << "the bar's track, mostly unfilled during a slow download";

  ASSERT_TRUE(run->close_window(m_xvfb->display())) << run->diagnostics();
  EXPECT_EQ(run->wait_exit(), 0) << run->diagnostics();
}

TEST_F(InstallerEndToEnd, PageSpeaksTheSystemsLanguage) {
  // The languages come with the channel answer, so the bundle carries a campaign table.
  fs::path bundle = m_work / "X.app/Contents";
  fs::create_directories(bundle / "MacOS");
  fs::copy_file(installer_path(), bundle / "MacOS/vantel_installer");
  write_bytes(bundle / "Resources/assets/campaigns.json",
              R"({"default":{"name":"Vantel","download_url":"https://example.invalid/d"}})");

  auto run = start_run("run", {.executable = bundle / "MacOS/vantel_installer", .slow = true, .locale = "zh_CN.UTF-8"});
  VANTEL_EXPECT_FLOW_STARTS(*run);
  // The page sets the document's language to the one it chose; the probe reports each setting.
  EXPECT_TRUE(run->wait_for_line("[PROBE] page language zh-Hans", kReportGuard)) << run->diagnostics();
  EXPECT_FALSE(run->has_line("[PROBE] page language en")) << run->diagnostics();
  if (auto pid = run->installer_pid()) {
    const fs::path shot = binary_dir() / "test-artifacts/e2e-installer-zh-Hans.png";
    fs::create_directories(shot.parent_path());
    (void)eventually([&] { return screenshot(*pid, shot) && pixel(shot, 5, 400) == "255,255,255"; }, 30s);
  }
  ASSERT_TRUE(run->close_window(m_xvfb->display())) << run->diagnostics();
  EXPECT_EQ(run->wait_exit(), 0) << run->diagnostics();
}

// The failure view of the installer's window, once it has stopped changing,
// as raw pixels (the lower part of the 640 x 444 window, where the view sits);
// the whole window is kept as a test artifact.
std::string InstallerEndToEnd::failure_view_pixels(InstallerRun& run, const std::string& name) {
  const auto pid = run.installer_pid();
  if (!pid) return {};
  const fs::path shot = binary_dir() / ("test-artifacts/e2e-failure-" + name + ".png");
  const fs::path raw = m_work / (name + ".rgb");
  fs::create_directories(shot.parent_path());
  std::string last;
  int same = 0;
  (void)eventually(
      [&] {
        std::this_thread::sleep_for(300ms);
        if (!screenshot(*pid, shot)) return false;
        run_to_end({"/usr/bin/convert", shot.string(), "-crop", "640x124+0+320", "+repage", "rgb:" + raw.string()},
                   m_work / "crop.log");
        const std::string pixels = read_file(raw);
        same = !pixels.empty() && pixels == last ? same + 1 : 0;
        last = pixels;
        return same >= 2;
      },
      60s);
  return same >= 2 ? last : std::string();
}

// The user's own network at fault shows its own view in the real window, not
// the vendor's: a certificate nobody trusts (nginx with openssl's certificate,
// inside the installer's network namespace) and a proxy that is down (the
// environment's http_proxy). The vendor's failing service is the reference.
TEST_F(InstallerEndToEnd, CertificateAndProxyFaultsShowTheirOwnViewInTheWindow) {
  auto failed_view = [&](InstallerRun& run, const std::string& kind) {
    EXPECT_TRUE(run.wait_for_line("[RUST] 失败类型: " + kind, kRunGuard)) << "case: " << kind << "\n"
                                                                          << run.diagnostics();
    std::string pixels = failure_view_pixels(run, kind);
    EXPECT_FALSE(pixels.empty()) << "case: " << kind << ": the view never settled\n" << run.diagnostics();
    EXPECT_TRUE(run.close_window(m_xvfb->display())) << "case: " << kind << "\n" << run.diagnostics();
    EXPECT_EQ(run.wait_exit(), 0) << "case: " << kind << "\n" << run.diagnostics();
    return pixels;
  };

  auto server_run = start_run("server", {.standin_args = {"--version-fail"}});
  const std::string server = failed_view(*server_run, "server");

  // Nothing listens there inside the sandbox.
  auto proxy_run = start_run("proxy", {.env = {"http_proxy=http://127.0.0.1:9", "https_proxy=http://127.0.0.1:9"},
                                       .unset_env = {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}});
  const std::string proxy = failed_view(*proxy_run, "proxy");

  test::TestCertificates certificates;
  int port = 0;
  ::close(test::bind_loopback(false, port));
  const std::string package = "https://127.0.0.1:" + std::to_string(port) + "/" + package_name(PackageKind::disk_image);
  // The first lookups fail, so that nginx is up in the sandbox before the address is handed out.
  auto tls_run = start_run("tls", {.standin_args = {"--version-fail-first", "3", "--version-body",
                                                    R"({"success":true,"data":")" + package + R"("})"}});
  ASSERT_TRUE(eventually([&] { return tls_run->installer_pid().has_value(); }, kStartGuard)) << tls_run->diagnostics();
  auto nginx = test::NginxServer::start({.root = m_work / "packages",
                                         .certificate = certificates.certificate("good"),
                                         .key = certificates.key("good"),
                                         .launcher = in_network_of(*tls_run->installer_pid()),
                                         .port = port});
  ASSERT_TRUE(nginx) << nginx.error();
  const std::string tls = failed_view(*tls_run, "secure_connection");
  EXPECT_NE((*nginx)->error_log().find("SSL_do_handshake() failed"), std::string::npos)
      << "the installer did not refuse nginx's certificate\n"
      << (*nginx)->error_log();

  // Compared as truth values: the pixels themselves would flood the output.
  EXPECT_TRUE(proxy != server) << "the proxy's view is the server's";
  EXPECT_TRUE(tls != server) << "the certificate's view is the server's";
  EXPECT_TRUE(tls != proxy) << "the certificate's view is the proxy's";
}

}  // namespace
}  // namespace vantel::e2e
