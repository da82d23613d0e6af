// Faults met by a whole run of the install flow, one table per stage: the
// version endpoint, the package host, the installation, the analytics
// collector and the pending queue. Each run goes through download_app with a
// recording window, loopback servers, the fake macOS tools in private
// /Volumes and /Applications, and a queue that already holds a report of an
// earlier run. After every run: the flow's exact error text (or success), the
// reports and their remarks, the files left behind, no report lost, and the
// API secret absent from everything printed and queued.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <optional>
#include <set>

#include "install/install_flow.hpp"
#include "platform/utf8_text.hpp"
#include "support/analytics_collector.hpp"
#include "support/files.hpp"
#include "support/install_flow_fixture.hpp"
#include "support/loopback_http_server.hpp"
#include "support/loopback_raw_server.hpp"
#include "support/private_tmpfs.hpp"
#include "tracking/payload.hpp"
#include "tracking/pending_queue.hpp"

namespace vantel::install {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Distinctive enough that a plain substring search for it in the output or the queue cannot hit
// unrelated text.
constexpr const char* kSecret = "FagtoHa3VpQf3Ut6HjQi6P";
const std::string kNotFound = "No such file or directory (os error 2)";

using test::read_file;

// The part of a queued or delivered payload that the tests compare. The defaulted comparison
// supplies equality for the vector checks and the ordering that sort and multiset need.
struct Report {
  std::string eid;
  std::string remark;
  auto operator<=>(const Report&) const = default;
};

// Lets a failed expectation print the event and its remark; it stands in the same namespace as
// Report so that the test library finds it by argument lookup.
std::ostream& operator<<(std::ostream& out, const Report& report) {
  return out << report.eid << " {" << report.remark << "}";
}

// Reads one queue line or one request body. Text that is no payload, or a payload without events,
// gives nullopt; of several events only the first is looked at.
std::optional<Report> report_of(const std::string& line) {
  auto payload = tracking::read_payload(line);
  if (!payload || payload->events.empty()) return std::nullopt;
  return Report{payload->events[0].params.eid, payload->events[0].params.remark};
}

// Builds the remark expected of a failed run. With error "x", progress "0.00" and no version it
// gives "Error_Code=unknown; Error_Message=x; Progress=0.00"; a version such as "2.4.1." adds ";
// version=2.4.1." as a fourth part.
std::string fail_remark(const std::string& error, const std::string& progress, const std::string& version) {
  std::string remark = "Error_Code=unknown; Error_Message=" + error + "; Progress=" + progress;
  if (!version.empty()) remark += "; version=" + version;
  return remark;
}

// The flow's world. The clock stands still, so remarks carry no duration part
// and the download sends one progress event, at its end.
class FlowFaults : public test::InstallFlowFixture {
 protected:
  FlowFaults() : InstallFlowFixture("vantel-faults", Time::frozen) {}

  void SetUp() override {
    InstallFlowFixture::SetUp();
    // A skip raised in the base SetUp returns only from that function, so without this check the
    // lines below would still run on a fixture that was not set up.
    if (IsSkipped()) return;
    m_settings.tracking.measurement_id = "G-FAULTS0001";
    m_settings.tracking.api_secret = kSecret;
    // Short limits keep a fault that ends in a timeout from holding up the suite.
    m_settings.tracking.limits = {2s, 5s};
    m_settings.network.stall = 2s;

    // The exact text is kept because later checks look for it byte for byte among the bodies and
    // queue lines. Its event, installer_cancel, differs from the start, success and fail events
    // that the runs here are expected to report, so it cannot be mistaken for one of them.
    m_earlier = tracking::payload_json(
        tracking::build_payload("cid-earlier-run", "installer_cancel", "duration=3s", "facebook"));
    fs::create_directories(m_state_dir.installer_dir());
    test::write_bytes(queue_path(), m_earlier + "\n");
  }

  // Worked out at each call rather than stored, because move_state_dir_under can change the
  // directory in the middle of a test.
  fs::path queue_path() const { return tracking::pending_events_path(m_state_dir.installer_dir()); }
  fs::path rejected_path() const { return tracking::rejected_events_path(m_state_dir.installer_dir()); }

  // The location is held twice, in m_state_dir and in the settings the flow reads. Both must
  // change together, or the flow would write to one directory while queue_path() and
  // rejected_path() look in the other.
  void move_state_dir_under(const fs::path& path) {
    m_state_dir.place_under(path);
    m_settings.tracking.state_dir = m_state_dir.installer_dir();
  }

  // Puts the queue back to the earlier report alone. Each loop calls it at the end of a case,
  // since the run may have emptied the queue or added its own reports, and the next case counts on
  // this starting content.
  void requeue_earlier_report() { test::write_bytes(queue_path(), m_earlier + "\n"); }

  // A PATH directory with only these fake tools (and the real cp when named).
  std::string path_with_only(const std::vector<std::string>& tools) {
    return test::path_with_only_tools(m_scratch / "partial-bin", tools).string();
  }

  // Notes how many bodies the collector already holds before starting the base run, so that
  // bodies_of_this_run() can leave out those of earlier cases. A test that called the base version
  // directly would count old reports as new ones.
  Run run_flow() {
    m_first_body = m_collector.bodies().size();
    return InstallFlowFixture::run_flow();
  }

  // A missing queue and a directory at its path both give nullopt, which callers can tell apart
  // from a file that exists but is empty.
  std::optional<std::string> queue_content() const {
    const auto path = queue_path();
    return fs::is_regular_file(path) ? test::read_bytes(path) : std::nullopt;
  }
  std::vector<std::string> queue_lines() const {
    auto content = queue_content();
    return content ? test::split_lines(*content) : std::vector<std::string>{};
  }

  // What every run must keep: nothing printed or queued shows the secret, and
  // every report, the earlier run's included, was delivered or is still queued.
  void expect_nothing_lost_or_leaked(const std::string& name, const Run& run, const std::vector<Report>& made,
                                     bool earlier_queued = true) {
    EXPECT_EQ(run.output.find(kSecret), std::string::npos) << "case: " << name << " printed the secret:\n"
                                                           << run.output;
    // The parameter's name is barred as well as its value, so printing a request address fails the
    // case even if the secret in it were masked.
    EXPECT_EQ(run.output.find("api_secret"), std::string::npos) << "case: " << name << "\n" << run.output;
    const auto queue = queue_content();
    if (queue) {
      EXPECT_EQ(queue->find(kSecret), std::string::npos) << "case: " << name;
    }

    // Sent and still queued texts go into one set, so a report found in both places counts once.
    // This proves that a report survived somewhere, not that it was sent exactly once; the callers
    // check the counts.
    std::set<std::string> delivered_or_queued;
    for (const auto& body : bodies_of_this_run()) delivered_or_queued.insert(body);
    for (const auto& line : queue_lines()) delivered_or_queued.insert(line);
    // Callers pass false when the case itself put the earlier report out of the flow's reach, by
    // deleting it or by moving the state directory.
    if (earlier_queued) {
      EXPECT_TRUE(delivered_or_queued.contains(m_earlier)) << "case: " << name << ": the earlier run's report was lost";
    }
    // Two different payload texts can carry the same event and remark, so they are kept as
    // separate entries. Lines that report_of cannot read are passed over, since some cases plant
    // such lines on purpose.
    std::multiset<Report> found;
    for (const auto& text : delivered_or_queued)
      if (auto report = report_of(text)) found.insert(*report);
    for (const Report& report : made) EXPECT_TRUE(found.contains(report)) << "case: " << name << ": lost " << report;
  }

  std::vector<std::string> bodies_of_this_run() const {
    auto bodies = m_collector.bodies();
    // Drops the bodies counted before the run: with m_first_body at 3 and 5 bodies now, the last
    // two remain. The min keeps the erased range inside the vector should the collector hold fewer
    // bodies than were counted.
    bodies.erase(bodies.begin(), bodies.begin() + static_cast<std::ptrdiff_t>(std::min(m_first_body, bodies.size())));
    return bodies;
  }

  // The reports of this run that the collector received, in arrival order.
  std::vector<Report> delivered() const {
    std::vector<Report> reports;
    for (const auto& body : bodies_of_this_run()) {
      // The earlier report is left out by its full text, so the result can be compared directly
      // with the reports the run itself should make. Its own delivery is checked in
      // expect_nothing_lost_or_leaked.
      if (body == m_earlier) continue;
      if (auto report = report_of(body)) reports.push_back(*report);
    }
    return reports;
  }

  std::string m_earlier;
  // Set by run_flow() just before each run; it is an index into the collector's bodies.
  size_t m_first_body = 0;
};

// The version endpoint fails: the flow ends before the download phase, so
// only the fail report goes out, with exactly three parts.
TEST_F(FlowFaults, VersionEndpointFailureEndsTheRunBeforeTheDownloadPhase) {
  test::RefusingPort refused;
  // Promises 400 bytes and resets after 16, so the request itself succeeds and the fault appears
  // only while the body is read. That is why this case expects another prefix than the refused
  // connection.
  test::LoopbackRawServer reset_mid_body([](test::RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n{\"success\":true,");
    c.reset();
  });
  // The length of 13 matches the body exactly, so the transfer is complete and only the parsing
  // can fail. The two control bytes test how the error text is cleaned before it is sent.
  test::LoopbackRawServer garbage([](test::RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n@@garbage\x01\x02@@");
  });
  test::LoopbackHttpServer html_404([](httplib::Server& s) {
    s.Get("/api/new-version", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html><body>Not Found</body></html>", "text/html");
    });
  });
  // Each hop raises the number in the address, so no address repeats and a client has to stop by
  // counting hops. The first request has no hop parameter, which atoi reads as 0, so it is sent on
  // to hop=1.
  test::LoopbackHttpServer redirect_loop([](httplib::Server& s) {
    s.Get("/api/new-version", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect("/api/new-version?hop=" + std::to_string(std::atoi(req.get_param_value("hop").c_str()) + 1));
    });
  });
  // The answer is a valid one, so the refused certificate is the only thing that can make this run
  // fail.
  auto self_signed = test::LoopbackHttpServer::self_signed_https([](httplib::Server& s) {
    s.Get("/api/new-version", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"success":true,"data":"https://h/Vantel-2.4.1.dmg"})", "application/json");
    });
  });

  struct Case {
    std::string name;
    std::string api_base;
    std::string prefix;
    std::string suffix;  // the error's end, when it is fixed
  };
  // An empty suffix marks errors whose ending is not fixed; ends_with accepts it for any text, and
  // the size check below still demands something after the prefix. The 404 page is expected as a
  // parsing error that quotes its body, not as an error about the status.
  const Case cases[] = {
      {"refused", refused.endpoint(), "请求版本接口失败: ", ""},
      {"reset mid-body", reset_mid_body.url(), "读取版本接口响应失败: ", ""},
      {"garbage", garbage.url(), "解析版本接口响应失败: ", ", body=@@garbage\x01\x02@@"},
      {"HTML 404", html_404.url(), "解析版本接口响应失败: ", ", body=<html><body>Not Found</body></html>"},
      {"redirect loop", redirect_loop.url(), "请求版本接口失败: ", ""},
      {"self-signed certificate", self_signed->url(), "请求版本接口失败: ", ""},
  };
  for (const Case& c : cases) {
    reset_machine();
    m_settings.api_base = c.api_base;
    const Run run = run_flow();

    // A fatal check, because error() may only be called on a result that holds no value.
    ASSERT_FALSE(run.result.has_value()) << "case: " << c.name;
    const std::string& error = run.result.error();
    EXPECT_THAT(error, testing::StartsWith(c.prefix)) << "case: " << c.name;
    EXPECT_GT(error.size(), c.prefix.size()) << "case: " << c.name << ": nothing after the prefix";
    EXPECT_TRUE(error.ends_with(c.suffix)) << "case: " << c.name << ": " << error;
    // What goes out of the server's bytes: control characters as spaces.
    std::string sent_error = error;
    // The returned error keeps the raw bytes while the report carries spaces, so "@@garbage",
    // 0x01, 0x02, "@@" is expected as "@@garbage", two spaces, "@@". The cast matters: where char
    // is signed, the bytes of the Chinese prefix are negative and would all be replaced too.
    for (char& byte : sent_error)
      if (static_cast<unsigned char>(byte) < 0x20) byte = ' ';
    const Report fail{"installer_fail", fail_remark(sent_error, "0.00", "")};
    // The exact list also proves that no start report was sent.
    EXPECT_EQ(delivered(), std::vector<Report>{fail}) << "case: " << c.name;
    EXPECT_EQ(queue_lines(), std::vector<std::string>{}) << "case: " << c.name << ": the queue was flushed";

    // Start time and version are still unset, which shows that the run stopped before the download
    // phase touched the state.
    const auto state = m_state->snapshot();
    EXPECT_FALSE(state.start_time) << "case: " << c.name;
    EXPECT_FALSE(state.version) << "case: " << c.name;
    EXPECT_EQ(m_state->status().percent, 0.0) << "case: " << c.name;
    EXPECT_FALSE(state.finished) << "case: " << c.name;
    EXPECT_TRUE(fs::is_empty(tmpdir())) << "case: " << c.name;
    EXPECT_EQ(m_window->close_requests(), 0) << "case: " << c.name;
    expect_nothing_lost_or_leaked(c.name, run, {fail});
    requeue_earlier_report();
  }
}

// The package cannot be fetched or saved: the download phase has begun, so
// the start report goes out, and the fail report carries the version and no
// progress.
TEST_F(FlowFaults, PackageFailureReportsTheStartAndTheFailureWithTheShareInTheFile) {
  // A complete and valid response of three bytes, but without a Content-Length. The run must end
  // because the size is unknown, and no file may be left.
  test::LoopbackRawServer chunked([](test::RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
  });
  // Sends 400 of the 1000 declared bytes on every connection, whatever was asked for. The expected
  // progress is therefore 400 / 1000 = 40.00, and the file left behind holds exactly 400 bytes
  // however many attempts were made.
  test::LoopbackRawServer reset_part_way([](test::RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(400, 'r'));
    c.reset();
  });
  test::LoopbackHttpServer not_found([](httplib::Server& s) {
    s.Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html>Not Found</html>", "text/html");
    });
  });
  // Declared outside the loop so that the mount made by a case's prepare step lives through the
  // run and the checks on the temporary directory.
  std::optional<test::PrivateTmpfs> small_disk;
  struct Case {
    std::string name;
    std::string url;
    std::function<void()> prepare;
    std::string error;  // a prefix when it ends in ": "
    // Compared exactly, final dot included: Vantel-2.1.0.dmg goes with "2.1.0.". An address ending
    // in a slash names no file and goes with an empty text.
    std::string version;
    std::vector<std::string> files_left;  // in the temporary directory
    std::optional<std::string> partial;   // what the first of them holds
    FailureKind kind = FailureKind::Other;
    std::string progress = "0.00";  // the share of the package in the file
  };
  const Case cases[] = {
      {"no declared length",
       chunked.url("/Vantel-2.4.1.dmg"),
       {},
       "无法获取文件大小",
       "2.4.1.",
       {},
       {},
       FailureKind::Server},
      // Every attempt breaks: the retries run out and the last attempt's text ends the run.
      {"reset part-way, every attempt",
       reset_part_way.url("/Vantel-2.1.0.dmg"),
       {},
       "读取流失败: ",
       "2.1.0.",
       {"Vantel-2.1.0.dmg"},
       std::string(400, 'r'),
       FailureKind::Server,
       "40.00"},
      {"404 page",
       not_found.url("/Vantel-2.4.1.dmg"),
       {},
       "下载请求失败: 404 Not Found",
       "2.4.1.",
       {},
       {},
       FailureKind::Unavailable},
      {"TMPDIR not writable",
       m_server.url("/packages/Vantel-2.4.1.dmg"),
       [this] {
         // A fatal assertion in a lambda leaves only the lambda, so if this one fails the case is
         // marked as failed but its run still takes place.
         ASSERT_TRUE(m_roots->make_applications_read_only());
         m_env.set("TMPDIR", "/Applications");
       },
       "Read-only file system (os error 30)",
       "2.4.1.",
       {},
       {},
       FailureKind::Permission},
      {"no room for the package",
       m_server.url("/packages/Vantel-2.4.1.dmg"),
       [&] {
         // The mount has 32 KiB and the package 200,000 bytes, which the message shows rounded to
         // one decimal as 0.0 MB and 0.2 MB.
         auto mounted = test::PrivateTmpfs::mount(tmpdir(), 32 * 1024);
         ASSERT_TRUE(mounted) << mounted.error();
         small_disk.emplace(std::move(*mounted));
         // The packages are changed under m_mutex, and the lock ends with this lambda, before the
         // run starts to download.
         std::lock_guard lock(m_mutex);
         m_packages["Vantel-2.4.1.dmg"] = std::string(200'000, 'p');
       },
       "下载目录空间不足: 需要 0.2 MB, 可用 0.0 MB",
       "2.4.1.",
       {},
       {},
       FailureKind::Space},
      {"a directory at the package path",
       m_server.url("/packages/Vantel-2.4.1.dmg"),
       [this] { fs::create_directories(tmpdir() / "Vantel-2.4.1.dmg" / "inside"); },
       "Is a directory (os error 21)",
       "2.4.1.",
       {"Vantel-2.4.1.dmg"}},
      {"address ending in a slash", m_server.url("/packages/"), {}, "Is a directory (os error 21)", "", {}},
  };
  for (const Case& c : cases) {
    reset_machine();
    // Undoes the TMPDIR of the case that points it at /Applications; otherwise the cases after it
    // would fail for that reason instead of their own.
    m_env.set("TMPDIR", tmpdir().string());
    set_download_url(c.url);
    // Calling an empty std::function throws, so rows without a preparation are skipped here.
    if (c.prepare) c.prepare();
    const Run run = run_flow();

    ASSERT_FALSE(run.result.has_value()) << "case: " << c.name;
    const std::string& error = run.result.error();
    if (c.error.ends_with(": ")) {
      EXPECT_THAT(error, testing::StartsWith(c.error)) << "case: " << c.name;
      EXPECT_GT(error.size(), c.error.size()) << "case: " << c.name << ": nothing after the prefix";
    } else {
      EXPECT_EQ(error, c.error) << "case: " << c.name;
    }
    const Report start{"installer_start", c.version.empty() ? "" : "version=" + c.version};
    // Built from the error the flow returned, so the report must carry the same text even where
    // the table fixes only a prefix.
    const Report fail{"installer_fail", fail_remark(error, c.progress, c.version)};
    auto reports = delivered();
    // The start and fail reports may arrive in either order, so both lists are sorted. The
    // comparison still fails on a missing, extra or repeated report.
    std::ranges::sort(reports);
    auto expected = std::vector<Report>{start, fail};
    std::ranges::sort(expected);
    EXPECT_EQ(reports, expected) << "case: " << c.name;

    const auto state = m_state->snapshot();
    EXPECT_TRUE(state.start_time.has_value()) << "case: " << c.name;
    // For the address ending in a slash this demands a version that is set but empty, unlike the
    // version endpoint failures, where it stays unset.
    EXPECT_EQ(state.version, c.version) << "case: " << c.name;
    EXPECT_FALSE(state.finished) << "case: " << c.name;
    EXPECT_TRUE(m_window->payloads("download_progress").empty()) << "case: " << c.name << ": the clock stands still";
    EXPECT_EQ(m_window->close_requests(), 0) << "case: " << c.name;
    const auto status = m_state->status();
    EXPECT_EQ(status.phase, InstallPhase::Failed) << "case: " << c.name;
    ASSERT_TRUE(status.failure) << "case: " << c.name;
    EXPECT_EQ(status.failure->kind, c.kind) << "case: " << c.name;
    // Directory order is unspecified, which does no harm here because no row expects more than one
    // entry. A row with two would need both lists sorted.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(tmpdir())) files.push_back(entry.path().filename());
    EXPECT_EQ(files, c.files_left) << "case: " << c.name;
    if (c.partial) {
      EXPECT_EQ(read_file(tmpdir() / c.files_left.front()), *c.partial) << "case: " << c.name;
    }
    EXPECT_FALSE(fs::exists(m_scratch / "elsewhere")) << "case: " << c.name << ": a link was followed";
    expect_nothing_lost_or_leaked(c.name, run, {start, fail});
    requeue_earlier_report();
    // Released only after the checks above have read the temporary directory, which is the mount
    // point in the small disk case.
    small_disk.reset();
    // Last in the loop body, so the lock is given up before the next case begins. The oversized
    // package must go, or later rows that ask for the same name would get it.
    std::lock_guard lock(m_mutex);
    m_packages.erase("Vantel-2.4.1.dmg");
  }
}

// The package arrived whole but cannot be installed: the success report went
// out before the installation, the fail report follows with 100 % progress,
// the package stays and the window stays open.
TEST_F(FlowFaults, InstallationFailureAfterACompleteDownloadReportsSuccessThenFailure) {
  const std::string app = "\"/Volumes/Vantel 2.4.1/Vantel.app\"";
  const std::string app_check = "代码签名校验失败 (codesign --verify --deep --strict): " + app + ": ";
  // The temporary directory is known only at run time, so the path is quoted with the platform's
  // own helper to match the message exactly.
  const std::string package_check = "安装包签名校验失败 (spctl --assess --type install): " +
                                    platform::debug_quoted((tmpdir() / "Vantel-2.4.1.pkg").native()) + ": ";
  struct Case {
    std::string name;
    std::string file;
    std::vector<std::string> tools;  // empty: every fake tool
    std::function<void()> prepare;
    std::string error;
    bool signed_app = true;
  };
  const std::vector<std::string> dmg_tools = {"hdiutil", "codesign", "cp", "open"};
  const std::vector<std::string> pkg_tools = {"spctl", "osascript", "installer", "open"};
  // Takes the list by value, so each row gets its own copy with one tool removed and that tool is
  // the only possible cause of the failure.
  auto without = [](std::vector<std::string> tools, const std::string& missing) {
    std::erase(tools, missing);
    return tools;
  };
  const Case cases[] = {
      {"hdiutil missing", "Vantel-2.4.1.dmg", without(dmg_tools, "hdiutil"), {}, "挂载失败: " + kNotFound},
      {"codesign missing",
       "Vantel-2.4.1.dmg",
       without(dmg_tools, "codesign"),
       {},
       app_check + "无法运行 codesign: " + kNotFound},
      {"cp missing", "Vantel-2.4.1.dmg", without(dmg_tools, "cp"), {}, "复制到 Applications 失败: " + kNotFound},
      {"open missing after a copy", "Vantel-2.4.1.dmg", without(dmg_tools, "open"), {}, "启动应用失败: " + kNotFound},
      {"spctl missing",
       "Vantel-2.4.1.pkg",
       without(pkg_tools, "spctl"),
       {},
       package_check + "无法运行 spctl: " + kNotFound},
      {"osascript missing", "Vantel-2.4.1.pkg", without(pkg_tools, "osascript"), {}, "pkg 安装失败: " + kNotFound},
      {"open missing after the installer",
       "Vantel-2.4.1.pkg",
       without(pkg_tools, "open"),
       {},
       "启动应用失败: " + kNotFound},
      {"application signature fails", "Vantel-2.4.1.dmg", {}, {}, app_check + "exit status: 1", false},
      {"copy fails",
       "Vantel-2.4.1.dmg",
       {},
       [this] { ASSERT_TRUE(m_roots->make_applications_read_only()); },
       "复制到 Applications 失败: Read-only file system (os error 30)"},
      {"administrator prompt cancelled",
       "Vantel-2.4.1.pkg",
       {},
       [this] { m_env.set("FAKE_OSASCRIPT_EXIT", "1"); },
       "pkg 安装失败"},
  };
  // Copied before the loop, because the pointer from getenv need not stay valid once PATH is set
  // to something else.
  const std::string full_path = std::getenv("PATH");
  for (const Case& c : cases) {
    reset_machine();
    // The cancelled prompt case sets this variable, and it would reach any row placed after that
    // one.
    m_env.unset("FAKE_OSASCRIPT_EXIT");
    publish(c.file, c.signed_app);
    if (c.prepare) c.prepare();
    m_env.set("PATH", c.tools.empty() ? full_path : path_with_only(c.tools));
    const Run run = run_flow();
    // Put back straight after the run and before the first fatal check, which may leave the test
    // early.
    m_env.set("PATH", full_path);

    ASSERT_FALSE(run.result.has_value()) << "case: " << c.name;
    EXPECT_EQ(run.result.error(), c.error) << "case: " << c.name;
    const Report start{"installer_start", "version=2.4.1."};
    // The duration is 0s because the clock does not move during the run.
    const Report success{"installer_success", "duration=0s, version=2.4.1."};
    const Report fail{"installer_fail", fail_remark(c.error, "100.00", "2.4.1.")};
    auto reports = delivered();
    // The start report may arrive at any point, so it is taken out before the order of the other
    // two is compared: success first, then failure. That the start was made at all is checked by
    // expect_nothing_lost_or_leaked below.
    std::erase(reports, start);
    EXPECT_EQ(reports, (std::vector<Report>{success, fail})) << "case: " << c.name;
    EXPECT_NE(run.output.find("[TRACK] installer_success confirmed\n"), std::string::npos) << "case: " << c.name;

    // Finished refers to the download here: it is set although the run as a whole ended in an
    // error.
    EXPECT_TRUE(m_state->snapshot().finished) << "case: " << c.name;
    EXPECT_EQ(m_window->close_requests(), 0) << "case: " << c.name;
    EXPECT_EQ(read_file(tmpdir() / c.file), m_packages.at(c.file)) << "case: " << c.name << ": the package stays";
    expect_nothing_lost_or_leaked(c.name, run, {start, success, fail});
    requeue_earlier_report();
  }
}

// The collector cannot take the reports: the run still installs and closes
// its window, and every report, the earlier run's too, waits in the queue.
TEST_F(FlowFaults, UnreachableCollectorLeavesEveryReportQueuedAndTheRunGoesOn) {
  test::RefusingPort refused;
  test::SilentListener silent;
  test::AnalyticsCollector failing_500(test::statuses_in_order({}, 500));
  test::AnalyticsCollector failing_400(test::statuses_in_order({}, 400));
  struct Case {
    std::string name;
    std::string endpoint;
    platform::HttpTimeouts timeouts;
    // Null where the endpoint keeps no record of what it received.
    const test::AnalyticsCollector* collector;  // to check what reached it
  };
  // The silent endpoint gets 300 ms in place of the 5 s, since a listener that does not answer
  // costs the whole wait on each attempt.
  const platform::HttpTimeouts usual{2s, 5s};
  const Case cases[] = {
      {"refused", refused.endpoint(), usual, nullptr},
      {"500", failing_500.endpoint(), usual, &failing_500},
      {"400", failing_400.endpoint(), usual, &failing_400},
      {"silent", silent.endpoint(), {2s, 300ms}, nullptr},
  };
  for (const Case& c : cases) {
    reset_machine();
    publish("Vantel-2.4.1.dmg");
    // Reports now go past m_collector, so bodies_of_this_run() stays empty and the check for lost
    // reports rests on the queue alone.
    m_settings.tracking.collect_endpoint = c.endpoint;
    m_settings.tracking.limits = c.timeouts;
    const Run run = run_flow();

    ASSERT_TRUE(run.result.has_value()) << "case: " << c.name << ": " << run.result.error();
    EXPECT_NE(run.output.find("[TRACK] installer_success queued (will retry), err=track_install_event pending not "
                              "fully flushed\n"),
              std::string::npos)
        << "case: " << c.name;
    EXPECT_EQ(m_window->close_requests(), 1) << "case: " << c.name;
    EXPECT_TRUE(fs::exists("/Applications/Vantel.app")) << "case: " << c.name;

    const auto lines = queue_lines();
    ASSERT_FALSE(lines.empty()) << "case: " << c.name;
    // The queue keeps its order through failed sends: new reports go behind the one that was
    // already waiting.
    EXPECT_EQ(lines.front(), m_earlier) << "case: " << c.name << ": the oldest report stays first";
    std::multiset<Report> queued;
    for (const auto& line : lines) {
      auto report = report_of(line);
      ASSERT_TRUE(report) << "case: " << c.name << ": " << line;
      queued.insert(*report);
    }
    const Report start{"installer_start", "version=2.4.1."};
    const Report success{"installer_success", "duration=0s, version=2.4.1."};
    // Equality of multisets demands each of the three exactly once, so a failed attempt may
    // neither drop a report nor queue it a second time.
    EXPECT_EQ(queued, (std::multiset<Report>{*report_of(m_earlier), start, success})) << "case: " << c.name;
    if (c.collector) {
      // Each body that reached a failing collector must stand in the queue once, byte for byte, so
      // that a later attempt sends the same text again.
      for (const auto& body : c.collector->bodies()) {
        EXPECT_EQ(std::ranges::count(lines, body), 1) << "case: " << c.name << ": sent what is not queued: " << body;
      }
    }
    expect_nothing_lost_or_leaked(c.name, run, {start, success});
    // The queue holds three reports by now; going back to one keeps the exact comparison valid for
    // the next case.
    requeue_earlier_report();
  }
}

// The queue file cannot serve: reports are sent straight away, and lines that
// cannot be read are set aside byte for byte instead of holding the queue up.
TEST_F(FlowFaults, DamagedOrUnusableQueueNeverCostsAReport) {
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::string success_line;
    std::optional<std::string> queue_after;  // nullopt: no queue file
    bool earlier_queued = true;
    std::optional<std::string> set_aside = std::nullopt;  // the rejected file afterwards
  };
  const std::string confirmed = "[TRACK] installer_success confirmed";
  // The bytes 0xFF and 0xFE never occur in UTF-8, so this line fails before its JSON matters.
  const std::string not_utf8 = "\xFF\xFE{\"client_id\":\"x\"}";
  // The text ends inside a string, like a line whose writing was cut short.
  const std::string not_json = "{\"client_id\":\"cut off";
  // The bad line stands before the earlier report in two rows and after it in another, so it may
  // not block either side. In the CRLF row the carriage return belongs to the line ending: the
  // rejected line is expected without it. Of the 10 MB line, 10,485,760 bytes long, only the first
  // 65,536 are expected in the rejected file.
  const Case cases[] = {
      {"queue path unreadable (a directory)",
       [this] {
         fs::remove(queue_path());
         fs::create_directory(queue_path());
       },
       confirmed, std::nullopt, false},
      {"line not UTF-8", [&] { test::write_bytes(queue_path(), not_utf8 + "\n" + m_earlier + "\n"); }, confirmed,
       std::nullopt, true, not_utf8 + "\n"},
      {"line not JSON", [&] { test::write_bytes(queue_path(), m_earlier + "\r\n" + not_json + "\r\n"); }, confirmed,
       std::nullopt, true, not_json + "\n"},
      {"line of 10 MB", [&] { test::write_bytes(queue_path(), std::string(10 << 20, '{') + "\n" + m_earlier + "\n"); },
       confirmed, std::nullopt, true, std::string(64 * 1024, '{') + "\n"},
      {"state directory cannot be made",
       [this] {
         // A regular file where a parent directory is needed makes creating the state directory
         // fail whatever the user's rights are.
         test::write_bytes(m_state_dir.base() / "a-file", "x");
         move_state_dir_under(m_state_dir.base() / "a-file");
       },
       confirmed, std::nullopt, false},
  };
  for (const Case& c : cases) {
    reset_machine();
    publish("Vantel-2.4.1.dmg");
    c.prepare();
    const Run run = run_flow();

    ASSERT_TRUE(run.result.has_value()) << "case: " << c.name << ": " << run.result.error();
    EXPECT_NE(run.output.find(c.success_line + "\n"), std::string::npos) << "case: " << c.name << "\n" << run.output;
    EXPECT_EQ(m_window->close_requests(), 1) << "case: " << c.name;
    const Report start{"installer_start", "version=2.4.1."};
    const Report success{"installer_success", "duration=0s, version=2.4.1."};
    auto reports = delivered();
    std::ranges::sort(reports);
    auto expected = std::vector<Report>{start, success};
    std::ranges::sort(expected);
    EXPECT_EQ(reports, expected) << "case: " << c.name << ": every report of the run arrives";
    if (c.queue_after) {
      EXPECT_EQ(queue_content(), c.queue_after) << "case: " << c.name;
    } else {
      EXPECT_FALSE(fs::is_regular_file(queue_path())) << "case: " << c.name;
    }
    // Compared as optionals, so rows without a rejected line also require that no rejected file
    // was made.
    EXPECT_EQ(test::read_bytes(rejected_path()), c.set_aside) << "case: " << c.name;
    expect_nothing_lost_or_leaked(c.name, run, {start, success}, c.earlier_queued);

    // The state directory goes back first, because the paths removed below are derived from it.
    // remove_all is needed since one case leaves a directory at the queue path, and the rejected
    // file must go so that its lines do not show up in the next case.
    move_state_dir_under(m_state_dir.base());
    fs::remove_all(queue_path());
    fs::remove(rejected_path());
    requeue_earlier_report();
  }
}

}  // namespace
}  // namespace vantel::install
