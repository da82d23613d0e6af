#include "install/download/package_download.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "install/download/package_file.hpp"
#include "install/download/retry_schedule.hpp"
#include "install/lifecycle_reports.hpp"
#include "platform/utf8_text.hpp"
#include "support/analytics_collector.hpp"
#include "support/fake_clock.hpp"
#include "support/files.hpp"
#include "support/loopback_http_server.hpp"
#include "support/loopback_raw_server.hpp"
#include "support/output_capture.hpp"
#include "support/page_events.hpp"
#include "support/private_tmpfs.hpp"
#include "support/recording_window.hpp"
#include "support/scoped_env.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::install {
namespace {

using test::LoopbackHttpServer;
using test::LoopbackRawServer;
using test::RawConnection;

// Short pauses and limits, so that a run of retries takes well under a second
// of waiting.
NetworkLimits quick_limits() {
  NetworkLimits limits;
  limits.connect = std::chrono::seconds(5);
  limits.stall = std::chrono::milliseconds(500);
  limits.download_retry.first_pause = std::chrono::milliseconds(1);
  // The rule before any byte, or without a strong ETag; riding out a break
  // is tested against nginx (real_peers_test).
  limits.download_retry.outage = std::chrono::milliseconds(0);
  return limits;
}

// One download into a private TMPDIR, with a state whose download phase has
// begun and whose changes reach a recording window as they reach the page,
// on the real clock unless told otherwise.
class DownloadFixture {
 public:
  DownloadFixture() : m_tmpdir("TMPDIR", m_dir.path().string()) {
    m_state.set_listener(test::page_events_to(m_window));
    m_state.begin_download_phase(std::chrono::steady_clock::now(), "2.4.1.");
  }

  struct Outcome {
    FlowResult<std::filesystem::path> result;
    std::vector<std::string> log;
  };
  Outcome download(const std::string& url, const std::filesystem::path& destination = {}) {
    platform::HttpClient client;
    test::OutputCapture capture;
    auto result = download_package(client, url, m_state, m_limits, *m_clock, m_state_dir.path(), destination);
    return {std::move(result), test::complete_lines(capture.finish())};
  }
  NetworkLimits& limits() { return m_limits; }
  // `clock` outlives the fixture's downloads.
  void use_clock(platform::Clock& clock) { m_clock = &clock; }
  InstallState& state() { return m_state; }

  const std::filesystem::path& tmpdir() const { return m_dir.path(); }
  // The per-user state directory, under which the package goes when TMPDIR is not safe.
  const std::filesystem::path& state_dir() const { return m_state_dir.path(); }
  test::RecordingWindow& window() { return *m_window; }
  // The download_progress values shown so far.
  std::vector<double> events() const {
    std::vector<double> values;
    for (const auto& payload : m_window->payloads("download_progress")) values.push_back(payload.get<double>());
    return values;
  }
  // The progress a fail report of the outcome carries.
  double recorded_progress(const Outcome& outcome) const {
    return outcome.result ? m_state.status().percent
                          : outcome.result.error().package_share.value_or(m_state.status().percent);
  }

 private:
  test::ScratchDir m_dir{"vantel-download"};
  test::ScratchDir m_state_dir{"vantel-download-state"};
  test::ScopedEnv m_tmpdir;
  std::shared_ptr<test::RecordingWindow> m_window = std::make_shared<test::RecordingWindow>();
  InstallState m_state;
  NetworkLimits m_limits = quick_limits();
  platform::Clock* m_clock = platform::real_clock().get();
};

// Serves `total` bytes of 'p' at any path, or an error status with a body.
LoopbackHttpServer::Routes package_routes(size_t total) {
  return [total](httplib::Server& s) {
    s.Get(R"(/.*)", [total](const httplib::Request& req, httplib::Response& res) {
      if (req.path == "/missing.dmg") {
        res.status = 404;
        res.set_content(std::string(3000, 'n'), "text/html");
        return;
      }
      if (req.path == "/busy.dmg") {
        res.status = 503;
        res.set_content("try later", "text/plain");
        return;
      }
      if (req.path == "/chunked.dmg") {
        res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
          if (offset == 0)
            sink.write("abc", 3);
          else
            sink.done();
          return true;
        });
        return;
      }
      res.set_content(std::string(total, 'p'), "application/octet-stream");
    });
  };
}

TEST(DownloadPackage, FastDownloadWritesTheFileAndSendsOneEventAtTheEnd) {
  const size_t total = 300'000;
  LoopbackHttpServer server(package_routes(total));
  test::FakeClock clock;  // no time passes during the transfer
  DownloadFixture fixture;
  fixture.use_clock(clock);

  auto outcome = fixture.download(server.url("/mac/Vantel-2.4.1.dmg"));
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().text;
  const auto expected_path = fixture.tmpdir() / "Vantel-2.4.1.dmg";
  EXPECT_EQ(*outcome.result, expected_path);
  EXPECT_EQ(test::read_file(expected_path), std::string(total, 'p'));
  EXPECT_EQ(fixture.events(), std::vector<double>{100.0});
  EXPECT_EQ(fixture.recorded_progress(outcome), 100.0);

  ASSERT_GE(outcome.log.size(), 2u);
  EXPECT_EQ(outcome.log.back(), "下载完成: \"" + expected_path.string() + "\"");
  std::uint64_t sum = 0;
  for (size_t i = 0; i + 1 < outcome.log.size(); ++i) {
    const std::string& line = outcome.log[i];
    std::uint64_t downloaded = 0, chunk = 0;
    char percent[16] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "已下载: %lu bytes, 当前块大小: %lu bytes, 进度: %15[0-9.]%%", &downloaded,
                          &chunk, percent),
              3)
        << line;
    sum += chunk;
    EXPECT_EQ(downloaded, sum) << line;
    char expected_percent[16];
    std::snprintf(expected_percent, sizeof expected_percent, "%.2f", 100.0 * double(sum) / double(total));
    EXPECT_EQ(line, "已下载: " + std::to_string(sum) + " bytes, 当前块大小: " + std::to_string(chunk) +
                        " bytes, 进度: " + expected_percent + "%");
  }
  EXPECT_EQ(sum, total);
  EXPECT_TRUE(outcome.log[outcome.log.size() - 2].ends_with("进度: 100.00%"));
}

// Six pieces of 1000 bytes, each sent once the previous one is in the file;
// the fake clock advances one step per piece in the file.
TEST(DownloadPackage, SendsAtMostOneEventPerTwoHundredWholeMilliseconds) {
  constexpr size_t kPiece = 1000;
  constexpr size_t kPieces = 6;
  struct Case {
    std::string name;
    std::chrono::microseconds step;
    std::vector<double> events;
  };
  const Case cases[] = {
      {"no time passes", std::chrono::microseconds(0), {100.0}},
      {"199.9 ms is 199 whole ms",
       std::chrono::microseconds(199'900),
       {2000.0 / 6000 * 100, 4000.0 / 6000 * 100, 100.0}},
      {"200 ms per piece",
       std::chrono::microseconds(200'000),
       {1000.0 / 6000 * 100, 2000.0 / 6000 * 100, 3000.0 / 6000 * 100, 4000.0 / 6000 * 100, 5000.0 / 6000 * 100,
        100.0}},
      {"100 ms per piece", std::chrono::microseconds(100'000), {2000.0 / 6000 * 100, 4000.0 / 6000 * 100, 100.0}},
  };
  for (const Case& c : cases) {
    DownloadFixture fixture;
    const auto package = fixture.tmpdir() / "Vantel.dmg";
    auto file_size = [package] {
      struct stat s;
      return ::stat(package.c_str(), &s) == 0 ? static_cast<size_t>(s.st_size) : size_t{0};
    };
    const platform::Instant origin = std::chrono::steady_clock::now();
    test::FakeClock clock([&] { return origin + c.step * static_cast<long>(file_size() / kPiece); });
    fixture.use_clock(clock);
    LoopbackRawServer server([&](RawConnection& connection) {
      connection.read_request_head();
      connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kPiece * kPieces) + "\r\n\r\n");
      for (size_t piece = 1; piece <= kPieces; ++piece) {
        connection.send(std::string(kPiece, 'a'));
        // Hang guard only: the client writes each piece at once.
        for (int wait = 0; file_size() < piece * kPiece && wait < 30'000; ++wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });

    auto outcome = fixture.download(server.url("/Vantel.dmg"));
    ASSERT_TRUE(outcome.result.has_value()) << "case: " << c.name << ": " << outcome.result.error().text;
    EXPECT_EQ(outcome.log.size(), kPieces + 1) << "case: " << c.name << ": one line per piece and the end";
    EXPECT_EQ(fixture.events(), c.events) << "case: " << c.name;
    EXPECT_EQ(fixture.recorded_progress(outcome), 100.0) << "case: " << c.name;
  }
}

TEST(DownloadPackage, RefusesAnEmptyPackageAndLeavesEarlierFiles) {
  LoopbackHttpServer server(package_routes(0));
  DownloadFixture fixture;
  {
    std::ofstream earlier(fixture.tmpdir() / "empty.dmg");
    earlier << "an earlier download";
  }

  auto empty = fixture.download(server.url("/dl/empty.dmg"));
  ASSERT_FALSE(empty.result.has_value());
  EXPECT_EQ(empty.result.error().text, "下载请求失败: 200 OK (响应为空)");
  EXPECT_EQ(test::read_file(fixture.tmpdir() / "empty.dmg"), "an earlier download");
  EXPECT_TRUE(fixture.events().empty());
}

TEST(DownloadPackage, SavesASignedAddressWithoutItsQuery) {
  LoopbackHttpServer server(package_routes(10));
  DownloadFixture fixture;
  auto outcome = fixture.download(server.url("/mac/Vantel-2.4.1.dmg?sig=9&exp=1#part"));
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().text;
  EXPECT_EQ(*outcome.result, fixture.tmpdir() / "Vantel-2.4.1.dmg");
  EXPECT_EQ(test::read_file(*outcome.result), std::string(10, 'p'));
}

size_t retry_lines(const std::vector<std::string>& log) {
  return static_cast<size_t>(
      std::ranges::count_if(log, [](const std::string& line) { return line.starts_with("下载重试: "); }));
}

TEST(DownloadPackage, FailsWithTheTextOfEachFault) {
  LoopbackHttpServer server(package_routes(5000));
  LoopbackRawServer reset_mid_body([](RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(400, 'r'));
    c.reset();
  });
  LoopbackRawServer close_delimited([](RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.0 200 OK\r\n\r\nno length");
  });
  test::RefusingPort refusing;
  // Only the last byte sends an event, so an event failure leaves a whole file.
  test::FakeClock clock;

  struct Case {
    std::string name;
    std::string url;
    std::function<void(DownloadFixture&)> prepare;
    std::string error_prefix;
    bool exact = false;
    std::optional<std::string> file_left;  // nullopt: no file is made
    FailureKind kind = FailureKind::Other;
    size_t retries = 0;
    double progress = 0.0;  // the share of the package in the file at the end
  };
  const Case cases[] = {
      {"chunked reply", server.url("/chunked.dmg"), {}, "无法获取文件大小", true, std::nullopt, FailureKind::Server},
      {"close-delimited reply",
       close_delimited.url("/c.dmg"),
       {},
       "无法获取文件大小",
       true,
       std::nullopt,
       FailureKind::Server},
      // The first attempt adds 400 bytes; without a validator each later one
      // starts again from byte 0 and adds nothing.
      {"reset mid-body, every attempt",
       reset_mid_body.url("/r.dmg"),
       {},
       "读取流失败: ",
       false,
       std::string(400, 'r'),
       FailureKind::Server,
       5,
       40.0},
      {"refused connection",
       refusing.endpoint() + "/x.dmg",
       {},
       "Couldn't connect to server",
       false,
       std::nullopt,
       FailureKind::Server,
       4},
      {"404 with an error page",
       server.url("/missing.dmg"),
       {},
       "下载请求失败: 404 Not Found",
       true,
       std::nullopt,
       FailureKind::Unavailable,
       0},
      {"503 every attempt",
       server.url("/busy.dmg"),
       {},
       "下载请求失败: 503 Service Unavailable",
       true,
       std::nullopt,
       FailureKind::Server,
       4},
      {"address ends with a slash", server.url("/dir/"), {}, "Is a directory (os error 21)", true, std::nullopt},
      {"NUL in the path", server.url("/a%00.dmg"), {}, "下载地址无效: 含有控制字符", true, std::nullopt},
      {"line feed in the path", server.url("/a%0a.dmg"), {}, "下载地址无效: 含有控制字符", true, std::nullopt},
      {"DEL in the path", server.url("/a%7F.dmg"), {}, "下载地址无效: 含有控制字符", true, std::nullopt},
      {"raw control character", server.url("/a\x01.dmg"), {}, "下载地址无效: 含有控制字符", true, std::nullopt},
      {"raw NUL",
       server.url("/a") + std::string(1, '\0') + ".dmg",
       {},
       "下载地址无效: 含有控制字符",
       true,
       std::nullopt},
      {"event cannot be sent", server.url("/e.dmg"), [](DownloadFixture& f) { f.window().fail_emit("window is gone"); },
       "事件发送失败: window is gone", true, std::string(5000, 'p'), FailureKind::Other, 0, 100.0},
  };
  for (const Case& c : cases) {
    DownloadFixture fixture;
    fixture.use_clock(clock);
    if (c.prepare) c.prepare(fixture);
    auto outcome = fixture.download(c.url);
    ASSERT_FALSE(outcome.result.has_value()) << "case: " << c.name;
    const std::string& text = outcome.result.error().text;
    if (c.exact) {
      EXPECT_EQ(text, c.error_prefix) << "case: " << c.name;
    } else {
      EXPECT_TRUE(text.starts_with(c.error_prefix)) << "case: " << c.name << ": " << text;
    }
    EXPECT_EQ(outcome.result.error().failure.kind, c.kind) << "case: " << c.name;
    EXPECT_EQ(retry_lines(outcome.log), c.retries) << "case: " << c.name;
    for (const auto& line : outcome.log) EXPECT_FALSE(line.starts_with("下载完成")) << "case: " << c.name;
    EXPECT_EQ(fixture.recorded_progress(outcome), c.progress) << "case: " << c.name;
    EXPECT_FALSE(fixture.state().status().retry) << "case: " << c.name << ": no wait is shown";

    const auto name = std::filesystem::path(c.url.substr(0, c.url.find('?'))).filename();
    const auto path = fixture.tmpdir() / name;
    if (c.file_left) {
      EXPECT_EQ(test::read_file(path), *c.file_left) << "case: " << c.name;
    } else if (!name.empty()) {
      EXPECT_FALSE(std::filesystem::exists(path)) << "case: " << c.name;
    }
  }
}

// A package host on a raw socket that serves Range and If-Range as HTTP says,
// and plays one fault per request, in order, as the test's script says.
class ScriptedPackageHost {
 public:
  struct Reply {
    enum class Fault { None, ResetAt, StallAt, Status, IgnoreRange, IgnoreIfRange };
    Fault fault = Fault::None;
    size_t at = 0;                // ResetAt, StallAt: the package byte where it happens
    int status = 0;               // Status: the status it answers with
    std::string etag = "\"v1\"";  // the package's ETag for this request; empty: none
    std::string last_modified;    // its Last-Modified; empty: none
    size_t version = 0;           // which of the host's packages it serves
  };
  struct Seen {
    std::string range;
    std::string if_range;
    bool operator==(const Seen&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Seen& seen) {
      return out << "{Range: " << seen.range << ", If-Range: " << seen.if_range << "}";
    }
  };

  // `before_cut(offset)` runs before a reset or a stall, once the host sent
  // the bytes up to `offset`.
  ScriptedPackageHost(std::vector<std::string> packages, std::vector<Reply> script,
                      std::function<void(size_t)> before_cut)
      : m_packages(std::move(packages)),
        m_script(std::move(script)),
        m_before_cut(std::move(before_cut)),
        m_server([this](RawConnection& c) { serve(c); }) {}

  std::string url(std::string_view path) const { return m_server.url(path); }
  std::vector<Seen> seen() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
  }

 private:
  static std::string header_value(const std::string& head, const std::string& name) {
    std::string lower = head;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string key = "\r\n" + name + ":";
    for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const size_t at = lower.find(key);
    if (at == std::string::npos) return {};
    const size_t start = head.find_first_not_of(' ', at + key.size());
    return head.substr(start, head.find("\r\n", start) - start);
  }

  void serve(RawConnection& c) {
    const std::string head = c.read_request_head();
    Reply reply;
    {
      std::lock_guard lock(m_mutex);
      m_seen.push_back({header_value(head, "Range"), header_value(head, "If-Range")});
      if (m_seen.size() <= m_script.size()) reply = m_script[m_seen.size() - 1];
    }
    using Fault = Reply::Fault;
    if (reply.fault == Fault::Status) {
      c.send("HTTP/1.1 " + platform::status_line(reply.status) +
             "\r\nContent-Length: 4\r\nRetry-After: 0\r\nConnection: close\r\n\r\nbusy");
      return;
    }
    const std::string& package = m_packages.at(reply.version);
    const std::string range = header_value(head, "Range");
    const std::string if_range = header_value(head, "If-Range");
    // If-Range compares strongly: a weak ETag never matches.
    const bool same_file = if_range.empty() || reply.fault == Fault::IgnoreIfRange ||
                           (if_range == reply.etag && !reply.etag.starts_with("W/")) ||
                           (!reply.last_modified.empty() && if_range == reply.last_modified);
    size_t from = 0;
    const bool honour = reply.fault != Fault::IgnoreRange && range.starts_with("bytes=") && same_file;
    if (honour) from = std::stoull(range.substr(6));
    const std::string total = std::to_string(package.size());
    std::string response;
    if (honour && from >= package.size()) {
      c.send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + total +
             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    if (honour) {
      response = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                 std::to_string(package.size() - 1) + "/" + total + "\r\n";
    } else {
      response = "HTTP/1.1 200 OK\r\n";
    }
    if (!reply.etag.empty()) response += "ETag: " + reply.etag + "\r\n";
    if (!reply.last_modified.empty()) response += "Last-Modified: " + reply.last_modified + "\r\n";
    response += "Content-Length: " + std::to_string(package.size() - from) + "\r\nConnection: close\r\n\r\n";
    if (!c.send(response)) return;
    const bool cut = reply.fault == Fault::ResetAt || reply.fault == Fault::StallAt;
    const size_t end = cut ? std::max(from, reply.at) : package.size();
    if (!c.send(std::string_view(package).substr(from, end - from))) return;
    if (!cut) return;
    m_before_cut(end);
    if (reply.fault == Fault::ResetAt) {
      c.reset();
    } else {
      c.hold_until_peer_leaves();
    }
  }

  const std::vector<std::string> m_packages;
  const std::vector<Reply> m_script;
  const std::function<void(size_t)> m_before_cut;
  mutable std::mutex m_mutex;
  std::vector<Seen> m_seen;
  LoopbackRawServer m_server;  // last: it calls serve() until it goes
};

// Returns once the file at `path` holds at least `offset` bytes (or after a
// generous guard).
void wait_until_file_holds(const std::filesystem::path& path, size_t offset) {
  for (int i = 0; i < 30'000; ++i) {
    std::error_code missing;
    const auto size = std::filesystem::file_size(path, missing);
    if (!missing && size >= offset) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string package_of(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return bytes;
}

// Whatever stands at the package path, before the first attempt or planted
// between two, is replaced and never written through: a symbolic link or a
// hard link to a file elsewhere (another user's, mode 0666), or a FIFO that
// would block the open. The package ends up in a file of ours alone.
TEST(DownloadPackage, AnEntryAtThePackagePathIsReplacedNeverWrittenThrough) {
  using Reply = ScriptedPackageHost::Reply;
  constexpr size_t kSize = 200'000;
  const std::string package = package_of(kSize);
  enum class Entry { SymbolicLink, HardLink, Fifo };
  struct Case {
    const char* name;
    Entry entry;
    bool between_attempts;
  };
  const Case cases[] = {
      {"symbolic link, before", Entry::SymbolicLink, false},
      {"symbolic link, between", Entry::SymbolicLink, true},
      {"hard link, before", Entry::HardLink, false},
      {"hard link, between", Entry::HardLink, true},
      {"FIFO, before", Entry::Fifo, false},
      {"FIFO, between", Entry::Fifo, true},
  };
  for (const Case& c : cases) {
    DownloadFixture fixture;
    test::ScratchDir elsewhere("vantel-elsewhere");
    const auto outside = elsewhere / "theirs";
    test::write_bytes(outside, "keep me");
    std::filesystem::permissions(outside, std::filesystem::perms(0666));
    (void)::chown(outside.c_str(), 65534, 65534);
    const auto path = fixture.tmpdir() / "Vantel-2.4.1.dmg";
    auto plant = [&] {
      std::filesystem::remove(path);
      if (c.entry == Entry::SymbolicLink) std::filesystem::create_symlink(outside, path);
      if (c.entry == Entry::HardLink) std::filesystem::create_hard_link(outside, path);
      if (c.entry == Entry::Fifo) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0) << "case: " << c.name;
      }
    };
    if (!c.between_attempts) plant();
    std::vector<Reply> script;
    if (c.between_attempts) script.push_back({Reply::Fault::ResetAt, kSize / 2});
    ScriptedPackageHost host({package}, script, [&](size_t offset) {
      wait_until_file_holds(path, offset);
      plant();
    });

    auto outcome = fixture.download(host.url("/mac/Vantel-2.4.1.dmg"));
    ASSERT_TRUE(outcome.result.has_value()) << "case: " << c.name << ": " << outcome.result.error().text;
    EXPECT_EQ(test::read_file(outside), "keep me") << "case: " << c.name;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << "case: " << c.name;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "case: " << c.name;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "case: " << c.name;
    EXPECT_EQ(info.st_nlink, 1u) << "case: " << c.name;
    EXPECT_EQ(info.st_uid, ::geteuid()) << "case: " << c.name;
    EXPECT_TRUE(test::read_file(path) == package) << "case: " << c.name << ": the file differs from the package";
  }
}

// Run as another user than the owner of the file at the package path, in a
// sticky directory: the file cannot be removed, so the download fails with the
// system's text and never writes into it. The run is a forked child that
// takes the user nobody's identity.
TEST(PackageFile, AnotherUsersFileThatCannotBeRemovedFailsWithTheSystemsText) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  test::ScratchDir scratch("vantel-sticky");
  std::filesystem::permissions(scratch.path(), std::filesystem::perms(0711));
  const auto shared = scratch / "shared";
  std::filesystem::create_directory(shared);
  std::filesystem::permissions(shared, std::filesystem::perms(01777));
  const auto path = shared / "Vantel-2.5.0.pkg";
  test::write_bytes(path, "theirs");
  std::filesystem::permissions(path, std::filesystem::perms(0666));

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string said = "could not become nobody";
    if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
        ::setresuid(65534, 65534, 65534) == 0) {
      PackageFile file(path);
      auto reset = file.reset();
      said = reset ? "created" : reset.error().text;
    }
    (void)!::write(pipe_fds[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string said;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<size_t>(got));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(said, "Operation not permitted (os error 1)");
  EXPECT_EQ(test::read_file(path), "theirs");
}

// TMPDIR is used only when it and every directory above it belong to us or
// root and no one else can write there (root's sticky directories aside);
// otherwise the package goes to a private directory under the state directory,
// after a line that says why. The tests run as root, so "another user" is nobody.
TEST(DownloadPackage, PackageGoesWhereNoOtherUserCanSwapIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand directories to another user";
  namespace fs = std::filesystem;
  LoopbackHttpServer server(package_routes(5000));
  enum class Where { Tmpdir, Private };
  struct Case {
    const char* name;
    // Makes the TMPDIR to use under the scratch directory; returns it.
    std::function<fs::path(const fs::path& scratch)> make;
    Where where;
    std::string why;  // after the directory's quoted path in the log line
  };
  auto directory = [](const fs::path& path, fs::perms mode, uid_t owner = 0) {
    fs::create_directories(path);
    fs::permissions(path, mode);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    return path;
  };
  const Case cases[] = {
      {"ours, private", [&](const fs::path& s) { return directory(s / "t", fs::perms(0700)); }, Where::Tmpdir, ""},
      {"root's, sticky and writable by all", [&](const fs::path& s) { return directory(s / "t", fs::perms(01777)); },
       Where::Tmpdir, ""},
      {"a link to a safe directory",
       [&](const fs::path& s) {
         directory(s / "real", fs::perms(0700));
         fs::create_symlink(s / "real", s / "link");
         return s / "link";
       },
       Where::Tmpdir, ""},
      {"writable by all, not sticky", [&](const fs::path& s) { return directory(s / "t", fs::perms(0777)); },
       Where::Private, " 其他用户可写"},
      {"writable by its group", [&](const fs::path& s) { return directory(s / "t", fs::perms(0770)); }, Where::Private,
       " 其他用户可写"},
      {"another user's", [&](const fs::path& s) { return directory(s / "t", fs::perms(0700), 65534); }, Where::Private,
       " 属于其他用户 (uid 65534)"},
      {"another user's, sticky", [&](const fs::path& s) { return directory(s / "t", fs::perms(01777), 65534); },
       Where::Private, " 属于其他用户 (uid 65534)"},
      {"parent of another user's",
       [&](const fs::path& s) {
         directory(s / "p", fs::perms(0755), 65534);
         return directory(s / "p/t", fs::perms(01777));
       },
       Where::Private, " 属于其他用户 (uid 65534)"},
      {"parent writable by all",
       [&](const fs::path& s) {
         directory(s / "p", fs::perms(0777));
         return directory(s / "p/t", fs::perms(0700));
       },
       Where::Private, " 其他用户可写"},
      {"missing", [](const fs::path& s) { return s / "gone"; }, Where::Private,
       ": No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    DownloadFixture fixture;
    const fs::path tmpdir = c.make(fixture.tmpdir());
    test::ScopedEnv env("TMPDIR", tmpdir.string());
    auto outcome = fixture.download(server.url("/Vantel-2.4.1.dmg"));
    ASSERT_TRUE(outcome.result) << "case: " << c.name << ": " << outcome.result.error().text;
    const fs::path own = fixture.state_dir() / "packages";
    const bool in_tmpdir = c.where == Where::Tmpdir;
    const fs::path expected = (in_tmpdir ? fs::canonical(tmpdir) : own) / "Vantel-2.4.1.dmg";
    EXPECT_EQ(*outcome.result, expected) << "case: " << c.name;
    EXPECT_EQ(test::read_file(expected), std::string(5000, 'p')) << "case: " << c.name;
    const auto fallback =
        std::ranges::find_if(outcome.log, [](const std::string& line) { return line.starts_with("临时目录不安全 ("); });
    if (in_tmpdir) {
      EXPECT_EQ(fallback, outcome.log.end()) << "case: " << c.name;
      continue;
    }
    EXPECT_FALSE(fs::exists(tmpdir / "Vantel-2.4.1.dmg")) << "case: " << c.name;
    struct stat info {};
    ASSERT_EQ(::lstat(own.c_str(), &info), 0) << "case: " << c.name;
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "case: " << c.name;
    ASSERT_NE(fallback, outcome.log.end()) << "case: " << c.name;
    EXPECT_TRUE(fallback->ends_with(c.why + ")，安装包改存到 " + platform::debug_quoted(own.native())))
        << "case: " << c.name << ": " << *fallback;
  }
}

// Runs against a loopback package host whose requests break in each way the
// network breaks; the saved file must be the package, byte for byte.
TEST(DownloadPackage, RetriesTransientFaultsAndResumesThePartialFile) {
  using Reply = ScriptedPackageHost::Reply;
  using Fault = Reply::Fault;
  constexpr size_t kSize = 500'000;
  constexpr size_t kCut = kSize * 2 / 5;  // 40 %
  const std::string kResumed = "bytes=" + std::to_string(kCut) + "-";
  const std::string package = package_of(kSize);

  struct Case {
    std::string name;
    std::vector<Reply> script;
    std::vector<ScriptedPackageHost::Seen> requests;  // Range and If-Range of each
    // The attempt each retry names: counted since the last one that added bytes.
    std::vector<int> attempts;
    bool restarted = false;  // a restart from byte 0 is logged
  };
  const Case cases[] = {
      {"reset at 40 %", {{Fault::ResetAt, kCut}, {}}, {{"", ""}, {kResumed, "\"v1\""}}, {1}},
      {"stall at 40 %", {{Fault::StallAt, kCut}, {}}, {{"", ""}, {kResumed, "\"v1\""}}, {1}},
      {"host ignores Range",
       {{Fault::ResetAt, kCut}, {Fault::IgnoreRange}},
       {{"", ""}, {kResumed, "\"v1\""}},
       {1},
       true},
      {"validator changes",
       {{Fault::ResetAt, kCut}, {Fault::None, 0, 0, "\"v2\""}},
       {{"", ""}, {kResumed, "\"v1\""}},
       {1},
       true},
      {"503, then reset twice, then whole",
       {{Fault::Status, 0, 503}, {Fault::ResetAt, kCut}, {Fault::ResetAt, kCut + 1000}, {}},
       {{"", ""}, {"", ""}, {kResumed, "\"v1\""}, {"bytes=" + std::to_string(kCut + 1000) + "-", "\"v1\""}},
       {2, 1, 1}},
      {"429 asks for a pause", {{Fault::Status, 0, 429}, {}}, {{"", ""}, {"", ""}}, {2}},
  };
  for (const Case& c : cases) {
    DownloadFixture fixture;
    const auto path = fixture.tmpdir() / "Vantel-2.4.1.dmg";
    // The host cuts only once the client wrote everything it sent, so the
    // resume point is exact.
    ScriptedPackageHost host({package}, c.script, [&path](size_t offset) { wait_until_file_holds(path, offset); });
    std::vector<std::optional<RetryWait>> waits;
    fixture.state().set_listener({.status = [&](const InstallStatus& status) { waits.push_back(status.retry); }});

    auto outcome = fixture.download(host.url("/mac/Vantel-2.4.1.dmg"));
    ASSERT_TRUE(outcome.result.has_value()) << "case: " << c.name << ": " << outcome.result.error().text;
    EXPECT_TRUE(test::read_file(path) == package) << "case: " << c.name << ": the file differs from the package";
    const auto seen = host.seen();
    ASSERT_EQ(seen.size(), c.requests.size()) << "case: " << c.name;
    EXPECT_EQ(seen, c.requests) << "case: " << c.name;

    // One retry line per retry, naming the attempt and the byte it resumes from.
    std::vector<std::string> retries;
    for (const auto& line : outcome.log)
      if (line.starts_with("下载重试: ")) retries.push_back(line);
    ASSERT_EQ(retries.size(), seen.size() - 1) << "case: " << c.name;
    for (size_t i = 0; i < retries.size(); ++i) {
      const std::string& range = c.requests[i + 1].range;
      const std::string from = range.empty() ? "0" : range.substr(6, range.size() - 7);
      EXPECT_NE(retries[i].find("第 " + std::to_string(c.attempts.at(i)) + "/5 次尝试"), std::string::npos)
          << retries[i];
      EXPECT_NE(retries[i].find("从第 " + from + " 字节继续"), std::string::npos) << retries[i];
      EXPECT_NE(retries[i].find(", 原因: "), std::string::npos) << retries[i];
    }
    EXPECT_EQ(std::ranges::count_if(outcome.log, [](const std::string& l) { return l.starts_with("重新从头下载"); }),
              c.restarted ? 1 : 0)
        << "case: " << c.name;

    // The per-chunk lines count on from the resume point: they never go back
    // except on a restart from byte 0.
    std::uint64_t previous = 0;
    int went_back = 0;
    for (const auto& line : outcome.log) {
      std::uint64_t downloaded = 0;
      if (std::sscanf(line.c_str(), "已下载: %lu bytes", &downloaded) != 1) continue;
      if (downloaded < previous) ++went_back;
      previous = downloaded;
    }
    EXPECT_EQ(went_back, c.restarted ? 1 : 0) << "case: " << c.name;
    EXPECT_EQ(previous, kSize) << "case: " << c.name;

    // The state showed a wait before each retry and none at the end.
    std::vector<int> attempts;
    std::optional<RetryWait> before;
    for (const auto& wait : waits) {
      if (wait && !before) {
        // A connection broken off or silent part-way is a break (the page's
        // "Reconnecting"); a status the host sent is not.
        const Fault fault = c.script.at(attempts.size()).fault;
        const bool broke = fault == Fault::ResetAt || fault == Fault::StallAt;
        EXPECT_EQ(wait->reason, broke ? RetryReason::Break : RetryReason::Other)
            << "case: " << c.name << ": retry " << attempts.size() + 1;
        attempts.push_back(wait->attempt);
        EXPECT_EQ(wait->max_attempts, 5) << "case: " << c.name;
        EXPECT_GE(wait->seconds_left, 1) << "case: " << c.name;
        // The host answered every time: each fault is the server's, not the connection's.
        EXPECT_EQ(wait->kind, FailureKind::Server) << "case: " << c.name;
      }
      before = wait;
    }
    EXPECT_EQ(attempts, c.attempts) << "case: " << c.name;
    const auto end = fixture.state().status();
    EXPECT_FALSE(end.retry) << "case: " << c.name;
    EXPECT_EQ(end.bytes, kSize) << "case: " << c.name;
    EXPECT_EQ(end.total, kSize) << "case: " << c.name;
    EXPECT_EQ(fixture.recorded_progress(outcome), 100.0) << "case: " << c.name;
  }
}

// A line that drops often still brings the package: only attempts in a row
// that add no byte to the file use up the tries, and the attempts in all stay
// bounded.
TEST(DownloadPackage, OnlyAttemptsThatAddNoByteUseUpTheTries) {
  using Reply = ScriptedPackageHost::Reply;
  using Fault = Reply::Fault;
  constexpr size_t kSize = 200'000;
  const std::string package = package_of(kSize);
  const auto at = [](size_t percent) { return kSize * percent / 100; };
  const auto breaks = [](std::vector<Reply> script, size_t times, Reply reply) {
    script.insert(script.end(), times, reply);
    return script;
  };

  struct Case {
    std::string name;
    std::vector<Reply> script;
    size_t requests;
    bool completes;
    double progress;  // the share of the package in the file at the end
    int max_in_all = 100;
  };
  std::vector<Reply> every_15_percent;
  for (size_t percent = 15; percent < 100; percent += 15) every_15_percent.push_back({Fault::ResetAt, at(percent)});
  std::vector<Reply> a_little_each_time;
  for (size_t percent = 1; percent <= 12; ++percent) a_little_each_time.push_back({Fault::ResetAt, at(percent)});
  const Case cases[] = {
      {"breaks every 15 %", every_15_percent, 7, true, 100.0},
      {"stalls every 30 %",
       {{Fault::StallAt, at(30)}, {Fault::StallAt, at(60)}, {Fault::StallAt, at(90)}},
       4,
       true,
       100.0},
      {"five breaks before the first byte", breaks({}, 5, {Fault::ResetAt, 0}), 5, false, 0.0},
      {"a break at 30 %, then five without a new byte", breaks({}, 6, {Fault::ResetAt, at(30)}), 6, false, 30.0},
      {"four without, one with, four without a new byte, then whole",
       breaks(breaks(breaks({}, 4, {Fault::ResetAt, 0}), 1, {Fault::ResetAt, at(50)}), 4, {Fault::ResetAt, at(50)}), 10,
       true, 100.0},
      {"a little more each time, up to the attempts in all", a_little_each_time, 8, false, 8.0, 8},
  };
  for (const Case& c : cases) {
    DownloadFixture fixture;
    fixture.limits().download_retry.most_attempts = c.max_in_all;
    const auto path = fixture.tmpdir() / "Vantel-2.4.1.dmg";
    ScriptedPackageHost host({package}, c.script, [&path](size_t offset) { wait_until_file_holds(path, offset); });

    auto outcome = fixture.download(host.url("/mac/Vantel-2.4.1.dmg"));
    EXPECT_EQ(outcome.result.has_value(), c.completes)
        << "case: " << c.name << ": " << (outcome.result ? "" : outcome.result.error().text);
    EXPECT_EQ(host.seen().size(), c.requests) << "case: " << c.name;
    EXPECT_EQ(retry_lines(outcome.log), c.requests - 1) << "case: " << c.name;
    EXPECT_EQ(fixture.recorded_progress(outcome), c.progress) << "case: " << c.name;
    if (c.completes) {
      EXPECT_TRUE(test::read_file(path) == package) << "case: " << c.name << ": the file differs from the package";
    } else {
      EXPECT_TRUE(outcome.result.error().text.starts_with("读取流失败: ")) << "case: " << c.name;
      EXPECT_EQ(test::read_file(path).size(), at(static_cast<size_t>(c.progress))) << "case: " << c.name;
    }
  }
}

// The server's file changes after a break. Whatever validator it gave, the
// saved file is the new file whole, never the old head with the new tail: a
// weak ETag or none cannot go in If-Range, so the file starts again from byte 0.
TEST(DownloadPackage, AFileChangedAfterABreakIsSavedWholeWhateverItsValidator) {
  using Reply = ScriptedPackageHost::Reply;
  using Fault = Reply::Fault;
  using Seen = ScriptedPackageHost::Seen;
  constexpr size_t kSize = 300'000;
  constexpr size_t kCut = kSize * 2 / 5;
  const std::string kResumed = "bytes=" + std::to_string(kCut) + "-";
  const std::string before = package_of(kSize);
  std::string after = before;
  for (char& byte : after) byte = static_cast<char>(std::toupper(static_cast<unsigned char>(byte)));
  const std::string old_date = "Wed, 21 Oct 2026 07:28:00 GMT";
  const std::string new_date = "Thu, 22 Oct 2026 07:28:00 GMT";
  const std::string no_validator_line = "重新从头下载: 响应没有可用于续传的校验值 (强 ETag 或 Last-Modified)";

  struct Case {
    std::string name;
    std::vector<Reply> script;  // the break, then the changed file
    std::vector<Seen> requests;
    bool starts_again_at_the_break;  // the file cannot be continued
  };
  const Case cases[] = {
      {"weak ETag",
       {{Fault::ResetAt, kCut, 0, "W/\"a\""}, {Fault::None, 0, 0, "W/\"b\"", "", 1}},
       {{"", ""}, {"", ""}},
       true},
      {"no validator", {{Fault::ResetAt, kCut, 0, ""}, {Fault::None, 0, 0, "", "", 1}}, {{"", ""}, {"", ""}}, true},
      {"strong ETag",
       {{Fault::ResetAt, kCut, 0, "\"a\""}, {Fault::None, 0, 0, "\"b\"", "", 1}},
       {{"", ""}, {kResumed, "\"a\""}},
       false},
      {"Last-Modified",
       {{Fault::ResetAt, kCut, 0, "", old_date}, {Fault::None, 0, 0, "", new_date, 1}},
       {{"", ""}, {kResumed, old_date}},
       false},
      {"weak ETag beside Last-Modified",
       {{Fault::ResetAt, kCut, 0, "W/\"a\"", old_date}, {Fault::None, 0, 0, "W/\"b\"", new_date, 1}},
       {{"", ""}, {kResumed, old_date}},
       false},
      // The client itself compares what the partial reply says.
      {"strong ETag, host ignores If-Range",
       {{Fault::ResetAt, kCut, 0, "\"a\""},
        {Fault::IgnoreIfRange, 0, 0, "\"b\"", "", 1},
        {Fault::None, 0, 0, "\"b\"", "", 1}},
       {{"", ""}, {kResumed, "\"a\""}, {"", ""}},
       false},
      {"Last-Modified, host ignores If-Range",
       {{Fault::ResetAt, kCut, 0, "", old_date},
        {Fault::IgnoreIfRange, 0, 0, "", new_date, 1},
        {Fault::None, 0, 0, "", new_date, 1}},
       {{"", ""}, {kResumed, old_date}, {"", ""}},
       false},
  };
  for (const Case& c : cases) {
    DownloadFixture fixture;
    const auto path = fixture.tmpdir() / "Vantel-2.4.1.dmg";
    ScriptedPackageHost host({before, after}, c.script,
                             [&path](size_t offset) { wait_until_file_holds(path, offset); });

    auto outcome = fixture.download(host.url("/mac/Vantel-2.4.1.dmg"));
    ASSERT_TRUE(outcome.result.has_value()) << "case: " << c.name << ": " << outcome.result.error().text;
    EXPECT_TRUE(test::read_file(path) == after) << "case: " << c.name << ": the file is not the new file whole";
    EXPECT_EQ(host.seen(), c.requests) << "case: " << c.name;
    EXPECT_EQ(std::ranges::count(outcome.log, no_validator_line), c.starts_again_at_the_break ? 1 : 0)
        << "case: " << c.name;
    // The retry after the break says where it goes on from.
    const auto retry = std::ranges::find_if(outcome.log, [](const auto& l) { return l.starts_with("下载重试: "); });
    ASSERT_NE(retry, outcome.log.end()) << "case: " << c.name;
    EXPECT_NE(
        retry->find(c.starts_again_at_the_break ? "从第 0 字节继续" : "从第 " + std::to_string(kCut) + " 字节继续"),
        std::string::npos)
        << "case: " << c.name << ": " << *retry;
  }
}

// What the page shows is never older than 200 ms: a burst that ends before
// its 200 ms are up is sent once they are, though no chunk follows, and the
// fail report names the share of the package in the file.
TEST(DownloadPackage, ABurstThenAStallIsShownOnceItsTwoHundredMillisecondsAreUp) {
  constexpr size_t kSize = 100'000;
  constexpr size_t kBurst = kSize * 2 / 5;
  DownloadFixture fixture;
  fixture.limits().stall = std::chrono::seconds(3);
  fixture.limits().download_retry.most_attempts = 1;
  const auto path = fixture.tmpdir() / "Vantel-2.4.1.dmg";
  test::FakeClock clock;  // stands still until the test moves it
  fixture.use_clock(clock);
  LoopbackRawServer host([](RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: " + std::to_string(kSize) +
           "\r\nConnection: close\r\n\r\n" + std::string(kBurst, 'b'));
    c.hold_until_peer_leaves();
  });

  std::optional<DownloadFixture::Outcome> outcome;
  std::thread download([&] { outcome.emplace(fixture.download(host.url("/mac/Vantel-2.4.1.dmg"))); });
  wait_until_file_holds(path, kBurst);
  clock.advance(std::chrono::milliseconds(199));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // many ticks, none of them due
  EXPECT_TRUE(fixture.events().empty()) << "an event before 200 ms had passed";
  clock.advance(std::chrono::milliseconds(1));
  // Hang guard only: the next tick sends it.
  for (int i = 0; i < 2'000 && fixture.events().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(fixture.events(), std::vector<double>{40.0});
  const InstallStatus status = fixture.state().status();
  EXPECT_EQ(status.percent, 40.0);
  EXPECT_EQ(status.bytes, kBurst);
  download.join();

  ASSERT_TRUE(outcome && !outcome->result.has_value());
  const std::string& error = outcome->result.error().text;
  EXPECT_TRUE(error.starts_with("读取流失败: Transfer stalled")) << error;
  EXPECT_EQ(build_install_fail_remark(fixture.state(), outcome->result.error(), clock),
            "Error_Code=unknown; Error_Message=" + error + "; Progress=40.00; version=2.4.1.");
}

// A later run in the same process (the page's Try again) goes on from what
// the run before left: a whole package untouched since is used without a
// request, a partial one is continued, a changed one is fetched again.
TEST(DownloadPackage, ALaterRunGoesOnFromWhatTheRunBeforeLeft) {
  using Reply = ScriptedPackageHost::Reply;
  using Fault = Reply::Fault;
  constexpr size_t kSize = 300'000;
  constexpr size_t kCut = kSize / 2;
  const std::string package = package_of(kSize);

  struct Case {
    std::string name;
    std::vector<Reply> script;
    int first_run_attempts;
    std::function<void(const std::filesystem::path&)> between;  // on the package file
    std::vector<ScriptedPackageHost::Seen> requests;
    bool reused;  // the second run asked for nothing
  };
  const Case cases[] = {
      {"whole and untouched", {{}}, 5, nullptr, {{"", ""}}, true},
      {"whole, then rewritten",
       {{}, {}},
       5,
       [](const std::filesystem::path& path) {
         std::string bytes = test::read_file(path);
         bytes[0] = 'X';
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
       },
       {{"", ""}, {"", ""}},
       false},
      {"whole, then removed",
       {{}, {}},
       5,
       [](const std::filesystem::path& path) { std::filesystem::remove(path); },
       {{"", ""}, {"", ""}},
       false},
      {"cut at half, attempts used up",
       {{Fault::ResetAt, kCut}, {}},
       1,
       nullptr,
       {{"", ""}, {"bytes=" + std::to_string(kCut) + "-", "\"v1\""}},
       false},
  };
  for (const Case& c : cases) {
    DownloadFixture fixture;
    const auto path = fixture.tmpdir() / "Vantel-2.4.1.dmg";
    ScriptedPackageHost host({package}, c.script, [&path](size_t offset) { wait_until_file_holds(path, offset); });
    const std::string url = host.url("/mac/Vantel-2.4.1.dmg");

    fixture.limits().download_retry.most_attempts = c.first_run_attempts;
    auto first = fixture.download(url);
    EXPECT_EQ(first.result.has_value(), c.first_run_attempts > 1) << "case: " << c.name;
    if (c.between) c.between(path);
    fixture.limits().download_retry.most_attempts = 100;
    auto second = fixture.download(url);
    ASSERT_TRUE(second.result.has_value()) << "case: " << c.name << ": " << second.result.error().text;

    EXPECT_TRUE(test::read_file(path) == package) << "case: " << c.name << ": the file differs from the package";
    const auto seen = host.seen();
    ASSERT_EQ(seen.size(), c.requests.size()) << "case: " << c.name;
    EXPECT_EQ(seen, c.requests) << "case: " << c.name;
    EXPECT_EQ(
        std::ranges::count_if(second.log, [](const std::string& l) { return l.starts_with("使用已下载的安装包: "); }),
        c.reused ? 1 : 0)
        << "case: " << c.name;
    EXPECT_EQ(second.log.back(), "下载完成: " + platform::debug_quoted(path.native())) << "case: " << c.name;
    EXPECT_EQ(fixture.events().back(), 100.0) << "case: " << c.name;
    const auto status = fixture.state().status();
    EXPECT_EQ(status.bytes, kSize) << "case: " << c.name;
    EXPECT_EQ(status.total, kSize) << "case: " << c.name;
  }
}

// The pause grows, a short Retry-After is honoured and a long one is not:
// the same for the lookup and the download.
TEST(RetrySchedule, PausesGrowAndHonourAShortRetryAfter) {
  const NetworkLimits limits;  // 1 s doubling, Retry-After up to 30 s
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  const std::tuple<int, std::optional<seconds>, milliseconds> cases[] = {
      {2, std::nullopt, milliseconds(1000)}, {3, std::nullopt, milliseconds(2000)},
      {4, std::nullopt, milliseconds(4000)}, {5, std::nullopt, milliseconds(8000)},
      {2, seconds(5), milliseconds(5000)},   {5, seconds(3), milliseconds(8000)},
      {2, seconds(30), milliseconds(30000)}, {2, seconds(3600), milliseconds(1000)},
  };
  for (const auto& [next, retry_after, pause] : cases) {
    EXPECT_EQ(limits.download_retry.pause_before(next, retry_after), pause)
        << "case: download, attempt " << next << ", Retry-After " << (retry_after ? retry_after->count() : -1);
    EXPECT_EQ(limits.lookup_retry.pause_before(next, retry_after), pause)
        << "case: lookup, attempt " << next << ", Retry-After " << (retry_after ? retry_after->count() : -1);
  }
}

// The wait shows the whole seconds left, rounded up, each once, as the clock
// reaches them, and is cleared when the pause is over.
TEST(RetrySchedule, TheCountdownShowsEachWholeSecondLeftOnTheClock) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    milliseconds pause;
    std::vector<std::pair<milliseconds, std::optional<long long>>> shown;  // when, and the seconds left
  };
  const Case cases[] = {
      {"2.5 s",
       milliseconds(2500),
       {{milliseconds(0), 3}, {milliseconds(500), 2}, {milliseconds(1500), 1}, {milliseconds(2500), std::nullopt}}},
      {"whole seconds",
       milliseconds(2000),
       {{milliseconds(0), 2}, {milliseconds(1000), 1}, {milliseconds(2000), std::nullopt}}},
      {"under a second", milliseconds(1), {{milliseconds(0), 1}, {milliseconds(1), std::nullopt}}},
      {"no pause", milliseconds(0), {}},
  };
  for (const Case& c : cases) {
    test::FakeClock clock;
    const platform::Instant start = clock.now();
    InstallState state;
    std::vector<std::pair<milliseconds, std::optional<long long>>> shown;
    state.set_listener({.progress = {}, .status = [&](const InstallStatus& status) {
                          shown.emplace_back(std::chrono::duration_cast<milliseconds>(clock.now() - start),
                                             status.retry ? std::optional(status.retry->seconds_left) : std::nullopt);
                        }});
    const RetryWait wait{2, 5, 0, 400, FailureKind::Server};
    wait_for_next_attempt(c.pause, wait, state, clock);
    EXPECT_EQ(shown, c.shown) << "case: " << c.name;
    EXPECT_EQ(clock.now() - start, c.pause) << "case: " << c.name << ": the pause, no more, no less";
  }
}

// Whose fault a failed request was, as the page tells it: the user's connection
// only when the host was never reached.
TEST(RetrySchedule, FaultsOnceTheHostWasReachedAreTheServers) {
  using Cause = platform::HttpError::Cause;
  using Stage = platform::HttpError::Stage;
  // The reason picks the page's words: "can't be found", "Reconnecting", or the kind's own.
  using Reason = RetryReason;
  const std::tuple<const char*, Cause, Stage, FailureKind, RetryReason> cases[] = {
      {"name lookup failed", Cause::Unresolved, Stage::Request, FailureKind::Network, Reason::NameLookup},
      {"network unreachable", Cause::Unreachable, Stage::Request, FailureKind::Network, Reason::Other},
      {"connect time-out", Cause::ConnectTimeout, Stage::Request, FailureKind::Network, Reason::Other},
      {"connection refused", Cause::Refused, Stage::Request, FailureKind::Server, Reason::Other},
      {"broken before the reply", Cause::Broken, Stage::Request, FailureKind::Server, Reason::Break},
      {"broken after the reply began", Cause::Broken, Stage::Body, FailureKind::Server, Reason::Break},
      {"stalled mid-body", Cause::Stalled, Stage::Body, FailureKind::Server, Reason::Break},
      {"no reply within the limit", Cause::TotalTimeout, Stage::Request, FailureKind::Server, Reason::Other},
      {"certificate refused", Cause::Tls, Stage::Request, FailureKind::Server, Reason::Other},
      {"bad address", Cause::BadAddress, Stage::Request, FailureKind::Other, Reason::Other},
  };
  for (const auto& [name, cause, stage, kind, reason] : cases) {
    EXPECT_EQ(failure_kind_of(platform::HttpError{stage, "x", cause}), kind) << "case: " << name;
    EXPECT_EQ(retry_reason_of(platform::HttpError{stage, "x", cause}), reason) << "case: " << name;
  }
}

// One retry is one log line, whatever the cause quotes.
TEST(RetrySchedule, RetryLineNamesAttemptPauseResumeAndCauseOnOneLine) {
  using std::chrono::milliseconds;
  const RetryWait wait{3, 5, 2, 1024};
  struct Case {
    std::string what;
    milliseconds pause;
    bool resumes;
    std::string cause;
    std::string line;
  };
  const Case cases[] = {
      {"下载", milliseconds(2000), true, "读取流失败: reset",
       "下载重试: 第 3/5 次尝试, 2 秒后开始, 从第 1024 字节继续, 原因: 读取流失败: reset"},
      {"版本接口", milliseconds(250), false, "body=<html>\n<p>down</p>\r\n",
       "版本接口重试: 第 3/5 次尝试, 250 毫秒后开始, 原因: body=<html>\\n<p>down</p>\\r\\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(retry_line(c.what, wait, c.pause, c.resumes, c.cause), c.line) << "case: " << c.what;
}

// The space is checked once the length is known, before anything is written.
// A partial reply that sends more than its range (no Content-Length, so
// only the connection's end would stop it) is cut at the range's end, never
// past the package's declared total; the attempt counts as the server's
// fault and the next one asks for the rest.
TEST(DownloadPackage, AReplyThatRunsPastItsEndIsCutThereAndNothingPastItIsWritten) {
  constexpr size_t kTotal = 2000;
  const std::string package = package_of(kTotal);
  struct Case {
    std::string name;
    size_t range_end;  // the first reply's Content-Range ends before this byte
  };
  const Case cases[] = {{"past the total", kTotal}, {"past the range", 800}};
  for (const Case& c : cases) {
    std::mutex mutex;
    std::vector<std::string> ranges;
    LoopbackRawServer host([&](RawConnection& connection) {
      const std::string head = connection.read_request_head();
      if (head.empty()) return;
      const size_t at = head.find("Range: bytes=");
      const size_t from = at == std::string::npos ? 0 : std::stoul(head.substr(at + 13));
      {
        std::lock_guard lock(mutex);
        ranges.push_back(at == std::string::npos ? "" : head.substr(at + 7, head.find('\r', at) - at - 7));
      }
      if (from >= kTotal) {
        connection.send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(kTotal) +
                        "\r\nContent-Length: 0\r\n\r\n");
        return;
      }
      const size_t end = from == 0 ? c.range_end : kTotal;
      // Then garbage, far past the end, until the client hangs up.
      connection.send("HTTP/1.1 206 Partial Content\r\nETag: \"v1\"\r\nContent-Range: bytes " + std::to_string(from) +
                      "-" + std::to_string(end - 1) + "/" + std::to_string(kTotal) + "\r\nConnection: close\r\n\r\n" +
                      package.substr(from, end - from));
      for (int i = 0; i < 200 && connection.send(std::string(64 * 1024, 'X')); ++i) {
      }
    });
    DownloadFixture fixture;
    auto outcome = fixture.download(host.url("/Vantel-2.4.1.dmg"));
    ASSERT_TRUE(outcome.result.has_value()) << "case: " << c.name << ": " << outcome.result.error().text;
    EXPECT_TRUE(test::read_file(*outcome.result) == package) << "case: " << c.name << ": nothing past the end";
    const std::string cut = "读取流失败: 响应超出了它声明的结尾 (第 " + std::to_string(c.range_end) + " 字节)";
    EXPECT_TRUE(std::ranges::any_of(outcome.log, [&](const std::string& l) { return l.ends_with(cut); }))
        << "case: " << c.name;
    for (double value : fixture.events()) EXPECT_LE(value, 100.0) << "case: " << c.name;
    std::lock_guard lock(mutex);
    ASSERT_GE(ranges.size(), 2u) << "case: " << c.name;
    EXPECT_EQ(ranges[1], "bytes=" + std::to_string(c.range_end) + "-") << "case: " << c.name;
  }
}

TEST(DownloadPackage, APackageLargerThanTheFreeSpaceFailsBeforeTheFirstWrite) {
  DownloadFixture fixture;
  auto tmpfs = test::PrivateTmpfs::mount(fixture.tmpdir(), 1 << 20);
  if (!tmpfs) GTEST_SKIP() << "needs root for a private tmpfs: " << tmpfs.error();
  LoopbackHttpServer server(package_routes(3'000'000));

  auto outcome = fixture.download(server.url("/Vantel.dmg"));
  ASSERT_FALSE(outcome.result.has_value());
  const FlowError& error = outcome.result.error();
  EXPECT_EQ(error.text, "下载目录空间不足: 需要 3.0 MB, 可用 1.0 MB");
  EXPECT_EQ(error.failure.kind, FailureKind::Space);
  EXPECT_EQ(error.failure.needed_bytes, 3'000'000u);
  EXPECT_EQ(error.failure.free_bytes, 1u << 20);
  EXPECT_FALSE(std::filesystem::exists(fixture.tmpdir() / "Vantel.dmg"));
  EXPECT_TRUE(outcome.log.empty()) << outcome.log.front();
}

// A disk that fills up during the download (someone else took the room):
// the write failure fails it, and the partial file is removed.
TEST(DownloadPackage, ADiskThatFillsUpMidwayFailsAndRemovesThePartialFile) {
  DownloadFixture fixture;
  auto tmpfs = test::PrivateTmpfs::mount(fixture.tmpdir(), 2 << 20);
  if (!tmpfs) GTEST_SKIP() << "needs root for a private tmpfs: " << tmpfs.error();
  const auto filler = fixture.tmpdir() / "filler";
  const auto package = fixture.tmpdir() / "Vantel.dmg";
  LoopbackRawServer server([&](RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 1500000\r\nConnection: close\r\n\r\n" + std::string(100'000, 'a'));
    // Once the check has passed and the first bytes are written, take the
    // room it saw, then send the rest.
    wait_until_file_holds(package, 100'000);
    std::ofstream(filler, std::ios::binary) << std::string(1'900'000, 'f');
    c.send(std::string(1'400'000, 'b'));
  });

  auto outcome = fixture.download(server.url("/Vantel.dmg"));
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().text, "写入文件失败: No space left on device (os error 28)");
  EXPECT_EQ(outcome.result.error().failure.kind, FailureKind::Space);
  // The file is gone: the room needed is the whole package, and more than is free.
  EXPECT_EQ(outcome.result.error().failure.needed_bytes, 1'500'000u);
  ASSERT_TRUE(outcome.result.error().failure.free_bytes);
  EXPECT_LT(*outcome.result.error().failure.free_bytes, 1'500'000u);
  EXPECT_EQ(retry_lines(outcome.log), 0u);
  EXPECT_FALSE(std::filesystem::exists(package));
}

// The destination's volume is checked before the first write, with the
// package's declared size standing in for the application; on the download's
// own volume the download's room counts too.
TEST(DownloadPackage, ADestinationWithoutRoomForThePackageFailsBeforeTheFirstWrite) {
  struct Case {
    const char* name;
    bool own_volume;  // the destination shares the download's volume
    std::uint64_t volume_size;
    std::uint64_t package_size;
    std::string error;  // empty: the download goes ahead
    std::uint64_t needed;
  };
  const Case cases[] = {
      {"separate volume too small", false, 1 << 20, 3'000'000, "目标磁盘空间不足: 需要 3.0 MB, 可用 1.0 MB", 3'000'000},
      {"separate volume large enough", false, 4 << 20, 3'000'000, "", 0},
      {"shared volume holds the download but not both", true, 4 << 20, 3'000'000,
       "目标磁盘空间不足: 需要 6.0 MB, 可用 4.1 MB", 6'000'000},
  };
  for (const auto& c : cases) {
    DownloadFixture fixture;
    const auto destination = c.own_volume ? fixture.tmpdir() : fixture.tmpdir() / "Applications";
    auto download_room = test::PrivateTmpfs::mount(fixture.tmpdir(), c.own_volume ? c.volume_size : 8 << 20);
    if (!download_room) GTEST_SKIP() << "needs root for a private tmpfs: " << download_room.error();
    std::optional<test::PrivateTmpfs> destination_room;
    if (!c.own_volume) {
      std::filesystem::create_directory(destination);
      auto mounted = test::PrivateTmpfs::mount(destination, c.volume_size);
      ASSERT_TRUE(mounted) << mounted.error();
      destination_room.emplace(std::move(*mounted));
    }
    LoopbackHttpServer server(package_routes(c.package_size));

    auto outcome = fixture.download(server.url("/Vantel.dmg"), destination);
    if (c.error.empty()) {
      ASSERT_TRUE(outcome.result) << "case: " << c.name << ": " << outcome.result.error().text;
      continue;
    }
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    const FlowError& error = outcome.result.error();
    EXPECT_EQ(error.text, c.error) << "case: " << c.name;
    EXPECT_EQ(error.failure.kind, FailureKind::Space) << "case: " << c.name;
    EXPECT_EQ(error.failure.needed_bytes, c.needed) << "case: " << c.name;
    EXPECT_EQ(error.failure.free_bytes, c.volume_size) << "case: " << c.name;
    EXPECT_FALSE(std::filesystem::exists(fixture.tmpdir() / "Vantel.dmg")) << "case: " << c.name;
  }
}

TEST(CheckDownloadAddress, RefusesControlCharactersRawOrEncodedInThePath) {
  const std::pair<std::string, bool> cases[] = {
      {"https://h/mac/Vantel-2.4.1.dmg", true},     {"https://h/mac/Vantel%202.4.1.dmg", true},
      {"https://h/mac/Vantel.dmg?sig=a%0Ab", true}, {"https://h/mac/Vantel.dmg#%00", true},
      {"https://h/mac/Vantel%00.dmg", false},       {"https://h/mac/Vantel%1f.dmg", false},
      {"https://h/mac/Vantel%7f.dmg", false},       {"https://h/mac/Vantel.dmg\r\nX: y", false},
      {"https://h/mac/Vantel.dmg?sig=\t", false},   {std::string("https://h/mac/Vantel.dmg\0.pkg", 30), false},
  };
  for (const auto& [url, accepted] : cases)
    EXPECT_EQ(check_download_address(url).has_value(), accepted) << "case: " << url;
}

TEST(PackageFileName, IsTheLastPathSegmentWithoutQueryOrFragment) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://h/mac/Vantel-2.4.1.dmg", "Vantel-2.4.1.dmg"},
      {"https://h/mac/Vantel-2.4.1.dmg?sig=9", "Vantel-2.4.1.dmg"},
      {"https://h/mac/Vantel.pkg#top", "Vantel.pkg"},
      {"https://h/get?file=/a/b.dmg", "get"},
      {"https://h/mac/Vantel%202.dmg", "Vantel%202.dmg"},
      {"https://h/mac/", ""},
      {"Vantel.dmg", "Vantel.dmg"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(package_file_name(url), name) << "case: " << url;
}

}  // namespace
}  // namespace vantel::install
