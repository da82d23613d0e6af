// Linux only: loopback sockets relayed with MSG_NOSIGNAL, nginx from Debian.
// The version lookup and the download against peers nobody here wrote:
// Debian's nginx (plain and TLS, restarted, its file changed, ranges off),
// certificates made by openssl, and proxies that tunnel or ask for a sign-in.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "install/download/package_download.hpp"
#include "install/download/version_lookup.hpp"
#include "support/analytics_collector.hpp"
#include "support/files.hpp"
#include "support/loopback_raw_server.hpp"
#include "support/nginx_server.hpp"
#include "support/output_capture.hpp"
#include "support/page_events.hpp"
#include "support/recording_window.hpp"
#include "support/scoped_env.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_certificates.hpp"

namespace vantel::install {
namespace {

using namespace std::chrono_literals;
using test::LoopbackRawServer;
using test::NginxServer;
using test::RawConnection;

NetworkLimits quick_limits() {
  NetworkLimits limits;
  limits.connect = std::chrono::seconds(5);
  limits.stall = std::chrono::seconds(10);
  limits.lookup_retry.first_pause = 1ms;
  limits.download_retry.first_pause = 1ms;
  // A restart of nginx takes well under a second; the break is ridden out in short steps.
  limits.download_retry.longest_pause = 50ms;
  return limits;
}

std::string random_bytes(size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
  return bytes;
}

// Every proxy variable libcurl reads, unset, so that only what a case sets counts.
void clear_proxy_variables(test::ScopedEnv& env) {
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
    env.unset(name);
}

// One download into a private TMPDIR, its page events recorded.
class Download {
 public:
  Download() : m_tmpdir("TMPDIR", m_dir.path().string()) {
    m_state.set_listener(test::page_events_to(m_window));
    m_state.begin_download_phase(std::chrono::steady_clock::now(), "2.4.1.");
  }
  struct Outcome {
    FlowResult<std::filesystem::path> result;
    std::string log;
  };
  Outcome run(const std::string& url, platform::Clock& clock, const platform::HttpClientOptions& options = {}) {
    platform::HttpClient client(options);
    test::OutputCapture capture;
    auto result = download_package(client, url, m_state, m_limits, clock, m_state_dir.path());
    return {std::move(result), capture.finish()};
  }
  std::filesystem::path file(std::string_view name) const { return m_dir.path() / name; }
  std::uint64_t bytes_in(std::string_view name) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(file(name), error);
    return error ? 0 : size;
  }
  NetworkLimits& limits() { return m_limits; }
  std::vector<nlohmann::json> statuses() const { return m_window->payloads("install_status"); }

 private:
  test::ScratchDir m_dir{"vantel-real-peers"};
  test::ScratchDir m_state_dir{"vantel-real-peers-state"};
  test::ScopedEnv m_tmpdir;
  std::shared_ptr<test::RecordingWindow> m_window = std::make_shared<test::RecordingWindow>();
  InstallState m_state;
  NetworkLimits m_limits = quick_limits();
};

// Waits, bounded, until `probe` holds; true when it did.
bool eventually(const std::function<bool()>& probe, std::chrono::seconds guard = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!probe()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

constexpr std::string_view kPackage = "Vantel-2.4.1.dmg";
constexpr size_t kPackageSize = 600 * 1000;
// Slow enough that a test can break the transfer part-way, fast enough to end soon.
constexpr std::string_view kSlow = "limit_rate 200k;";

// Resume follows nginx as it is: across a restart, with the file changed
// meanwhile (a new ETag: the download starts over), and with ranges off.
TEST(RealPeers, NginxDownloadsSurviveARestartAChangedFileAndRangesOff) {
  struct Case {
    std::string name;
    std::string directives;
    bool change_file;
    bool resumes;  // the second reply continues the file (206), or sends it whole
  };
  const Case cases[] = {
      {"restart", std::string(kSlow), false, true},
      {"changed file", std::string(kSlow), true, false},
      {"max_ranges 0", std::string(kSlow) + " max_ranges 0;", false, false},
  };
  for (const Case& c : cases) {
    test::ScratchDir root("vantel-nginx-root");
    const std::string first = random_bytes(kPackageSize, 1);
    const std::string second = random_bytes(kPackageSize + 1000, 2);
    test::write_bytes(root / kPackage, first);
    auto nginx = NginxServer::start({.root = root.path(), .server_directives = c.directives});
    ASSERT_TRUE(nginx) << "case: " << c.name << ": " << nginx.error();

    Download download;
    auto done = std::async(std::launch::async, [&] {
      return download.run((*nginx)->url("/" + std::string(kPackage)), *platform::real_clock());
    });
    ASSERT_TRUE(eventually([&] { return download.bytes_in(kPackage) >= kPackageSize * 3 / 10; })) << "case: " << c.name;
    (*nginx)->stop();
    const std::uint64_t kept = download.bytes_in(kPackage);
    if (c.change_file) test::write_bytes(root / kPackage, second);
    ASSERT_TRUE((*nginx)->restart()) << "case: " << c.name << ": " << (*nginx)->error_log();
    auto outcome = done.get();

    ASSERT_TRUE(outcome.result.has_value()) << "case: " << c.name << ": " << outcome.result.error().text << "\n"
                                            << outcome.log;
    EXPECT_EQ(test::read_file(*outcome.result), c.change_file ? second : first) << "case: " << c.name;
    EXPECT_LT(kept, kPackageSize) << "case: " << c.name << ": the break came part-way";
    EXPECT_NE(outcome.log.find("下载重试: "), std::string::npos) << "case: " << c.name;
    const bool started_over = outcome.log.find("重新从头下载: 服务器未续传 (200 OK)") != std::string::npos;
    EXPECT_EQ(started_over, !c.resumes) << "case: " << c.name << ": " << outcome.log;
    const std::string access = test::read_file((*nginx)->directory() / "access.log");
    EXPECT_EQ(access.find("\" 206 ") != std::string::npos, c.resumes) << "case: " << c.name << ": " << access;
  }
}

// The clock of an outage: sleeps take no real time; once `outage` has passed
// on it since the break, the sleeping download brings nginx back (when told).
class OutageClock final : public platform::Clock {
 public:
  OutageClock(NginxServer& nginx, std::optional<std::chrono::seconds> outage) : m_nginx(nginx), m_outage(outage) {}
  platform::Instant now() override { return std::chrono::steady_clock::now() + m_offset.load(); }
  void sleep_for(std::chrono::steady_clock::duration span) override {
    m_offset = m_offset.load() + span;
    std::lock_guard lock(m_mutex);
    if (m_broken_at && m_outage && !m_back && now() - *m_broken_at >= *m_outage) {
      m_back = true;
      m_restarted = m_nginx.restart();
    }
  }
  // Dated before the stop, which may take a while: the last byte came before it began.
  void break_now() {
    std::lock_guard lock(m_mutex);
    m_broken_at = now();
    m_nginx.stop();
  }
  platform::Instant broken_at() {
    std::lock_guard lock(m_mutex);
    return *m_broken_at;
  }
  bool restarted() {
    std::lock_guard lock(m_mutex);
    return m_back && m_restarted.has_value();
  }

 private:
  NginxServer& m_nginx;
  std::optional<std::chrono::seconds> m_outage;
  std::atomic<std::chrono::steady_clock::duration> m_offset{};
  std::mutex m_mutex;
  std::optional<platform::Instant> m_broken_at;
  bool m_back = false;
  Result<void> m_restarted = fail("not restarted");
};

// nginx really goes away after 40 % and comes back after 40 s on the
// download's clock: the download rides it out, showing the countdown; an
// outage that does not end fails once five minutes have passed since the
// last byte. Real replies, pauses on the clock only.
TEST(RealPeers, AnOutageAfterFortyPercentIsRiddenOutForFiveMinutesSinceTheLastByte) {
  struct Case {
    std::string name;
    std::optional<std::chrono::seconds> outage;  // nullopt: nginx never comes back
  };
  const Case cases[] = {{"40 s outage", 40s}, {"endless outage", std::nullopt}};
  for (const Case& c : cases) {
    test::ScratchDir root("vantel-nginx-root");
    const std::string package = random_bytes(kPackageSize, 3);
    test::write_bytes(root / kPackage, package);
    auto nginx = NginxServer::start({.root = root.path(), .server_directives = std::string(kSlow)});
    ASSERT_TRUE(nginx) << "case: " << c.name << ": " << nginx.error();
    OutageClock clock(**nginx, c.outage);

    Download download;
    // The real pauses, capped at 30 s, on the clock that skips them.
    download.limits().download_retry.first_pause = 1s;
    download.limits().download_retry.longest_pause = 30s;
    auto done =
        std::async(std::launch::async, [&] { return download.run((*nginx)->url("/" + std::string(kPackage)), clock); });
    ASSERT_TRUE(eventually([&] { return download.bytes_in(kPackage) >= kPackageSize * 4 / 10; })) << "case: " << c.name;
    clock.break_now();
    auto outcome = done.get();
    const auto ended_at = clock.now();

    // The countdown was shown, never more attempts than it said there would be.
    int waits = 0;
    for (const auto& status : download.statuses()) {
      if (status["phase"] != "retrying" || status["retry"].is_null()) continue;
      ++waits;
      EXPECT_LE(status["retry"]["attempt"].get<int>(), status["retry"]["max_attempts"].get<int>())
          << "case: " << c.name << ": " << status.dump();
      EXPECT_LE(status["retry"]["seconds_left"].get<int>(), 30) << "case: " << c.name;
    }
    EXPECT_GT(waits, 5) << "case: " << c.name;
    if (c.outage) {
      ASSERT_TRUE(outcome.result.has_value()) << "case: " << c.name << ": " << outcome.result.error().text;
      EXPECT_TRUE(clock.restarted()) << "case: " << c.name;
      EXPECT_EQ(test::read_file(*outcome.result), package) << "case: " << c.name;
      EXPECT_EQ(download.statuses().back()["failure"], nullptr) << "case: " << c.name;
    } else {
      ASSERT_FALSE(outcome.result.has_value()) << "case: " << c.name;
      EXPECT_EQ(outcome.result.error().failure.kind, FailureKind::Server) << "case: " << c.name;
      // The last byte came just before the break.
      EXPECT_GE(ended_at - clock.broken_at(), 5min - 1s) << "case: " << c.name;
      EXPECT_LT(ended_at - clock.broken_at(), 6min) << "case: " << c.name;
      EXPECT_GT(download.bytes_in(kPackage), kPackageSize * 4 / 10) << "case: " << c.name << ": the bytes are kept";
    }
  }
}

// Copies bytes both ways between two sockets until either side closes.
void splice(int a, int b) {
  char buffer[16 * 1024];
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, 30'000) <= 0) return;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      if (::send(fds[1 - i].fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got) return;
    }
  }
}

// A proxy that answers every CONNECT by tunnelling to 127.0.0.1:`port`,
// whatever host was asked for, as an inspecting proxy hands over to itself.
LoopbackRawServer::Handler tunnel_to(int port) {
  return [port](RawConnection& c) {
    if (c.read_request_head().empty()) return;
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(upstream);
      return;
    }
    c.send("HTTP/1.1 200 Connection established\r\n\r\n");
    splice(c.fd(), upstream);
    ::close(upstream);
  };
}

// A proxy that wants a sign-in, for CONNECT and for plain requests alike.
void asks_for_sign_in(RawConnection& c) {
  if (c.read_request_head().empty()) return;
  const std::string page = R"({"success":true,"data":"http://proxy.example/sign-in"})";
  c.send(
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"office\"\r\n"
      "Content-Type: application/json\r\nContent-Length: " +
      std::to_string(page.size()) + "\r\n\r\n" + page);
}

// Each certificate and proxy fault names the user's side, not the vendor's,
// and only a proxy that cannot be reached is tried again.
TEST(RealPeers, CertificateAndProxyFaultsShowTheirOwnKind) {
  test::TestCertificates certificates;
  test::ScratchDir root("vantel-nginx-root");
  test::write_bytes(root / kPackage, random_bytes(20'000, 4));
  const std::string reply = R"({"success":true,"data":"https://cdn.example.test/Vantel-2.4.1.dmg"})";
  test::write_bytes(root / "reply.json", reply);
  const std::string lookup_route =
      "location /api/new-version { default_type application/json; alias " + (root / "reply.json").string() + "; }";
  auto tls = [&](const std::string& name) {
    auto server = NginxServer::start({.root = root.path(),
                                      .server_directives = lookup_route,
                                      .certificate = certificates.certificate(name),
                                      .key = certificates.key(name)});
    if (!server) throw std::runtime_error(server.error());
    return std::move(*server);
  };
  auto good = tls("good");
  auto expired = tls("expired");
  auto wrong_name = tls("wrong_name");
  auto intercepted = tls("intercepted");
  LoopbackRawServer inspecting_proxy(tunnel_to(intercepted->port()));
  LoopbackRawServer sign_in_proxy(asks_for_sign_in);
  test::RefusingPort proxy_down;

  const platform::HttpClientOptions trusting{.ca_file = certificates.ca().string()};
  struct Case {
    std::string name;
    std::string base;  // serves /api/new-version and the package
    platform::HttpClientOptions client;
    std::vector<std::pair<std::string, std::string>> env;
    std::optional<FailureKind> kind;  // nullopt: it works
    bool retried;
  };
  const Case cases[] = {
      {"trusted root", good->url(), trusting, {}, std::nullopt, false},
      {"untrusted root", good->url(), {}, {}, FailureKind::SecureConnection, false},
      {"expired", expired->url(), trusting, {}, FailureKind::SecureConnection, false},
      {"wrong name", wrong_name->url(), trusting, {}, FailureKind::SecureConnection, false},
      {"inspecting proxy",
       "https://vantel.test",
       trusting,
       {{"https_proxy", inspecting_proxy.url()}},
       FailureKind::SecureConnection,
       false},
      {"proxy down",
       "https://vantel.test",
       trusting,
       {{"https_proxy", proxy_down.endpoint()}},
       FailureKind::Proxy,
       true},
      {"407 on CONNECT",
       "https://vantel.test",
       trusting,
       {{"https_proxy", sign_in_proxy.url()}},
       FailureKind::ProxySignIn,
       false},
      {"407 on plain http",
       "http://vantel.test",
       trusting,
       {{"http_proxy", sign_in_proxy.url()}},
       FailureKind::ProxySignIn,
       false},
  };
  for (const Case& c : cases) {
    test::ScopedEnv env;
    clear_proxy_variables(env);
    for (const auto& [name, value] : c.env) env.set(name, value);

    platform::HttpClient client(c.client);
    InstallState state;
    test::OutputCapture capture;
    auto lookup = lookup_download_url(client, c.base, "default", quick_limits(), state, *platform::real_clock());
    const std::string lookup_log = capture.finish();
    Download download;
    auto fetched = download.run(c.base + "/" + std::string(kPackage), *platform::real_clock(), c.client);

    if (!c.kind) {
      ASSERT_TRUE(lookup.has_value()) << "case: " << c.name << ": " << lookup.error().text;
      EXPECT_EQ(*lookup, "https://cdn.example.test/Vantel-2.4.1.dmg") << "case: " << c.name;
      ASSERT_TRUE(fetched.result.has_value()) << "case: " << c.name << ": " << fetched.result.error().text;
      continue;
    }
    ASSERT_FALSE(lookup.has_value()) << "case: " << c.name;
    EXPECT_EQ(lookup.error().failure.kind, *c.kind) << "case: " << c.name << ": " << lookup.error().text;
    EXPECT_TRUE(lookup.error().text.starts_with("请求版本接口失败: "))
        << "case: " << c.name << ": " << lookup.error().text;
    EXPECT_EQ(lookup_log.find("版本接口重试: ") != std::string::npos, c.retried) << "case: " << c.name;
    // A proxy's page is never read as the reply.
    EXPECT_EQ(lookup_log.find("响应体内容"), std::string::npos) << "case: " << c.name << ": " << lookup_log;
    ASSERT_FALSE(fetched.result.has_value()) << "case: " << c.name;
    EXPECT_EQ(fetched.result.error().failure.kind, *c.kind)
        << "case: " << c.name << ": " << fetched.result.error().text;
    EXPECT_EQ(fetched.log.find("下载重试: ") != std::string::npos, c.retried) << "case: " << c.name;
  }
}

// A request redirected from https to plain http (or to any scheme but http
// and https) ends there, naming the target without its query; the target
// never hears of it. Upgrades are followed.
TEST(RealPeers, RedirectsNeverDowngradeAndNameTheRefusedTarget) {
  test::TestCertificates certificates;
  test::ScratchDir root("vantel-nginx-root");
  std::atomic<int> plain_requests{0};
  LoopbackRawServer plain([&](RawConnection& c) {
    if (c.read_request_head().empty()) return;
    ++plain_requests;
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  });
  const std::string downgrade = plain.url("/collect?api_secret=s3cret");
  const std::string directives = "location /downgrade { return 307 " + downgrade +
                                 "; }\n"
                                 "    location /file { return 302 file:///etc/passwd; }\n"
                                 "    location /ftp { return 301 ftp://127.0.0.1/x; }\n"
                                 "    location /hop { return 302 /ok; }\n"
                                 "    location /ok { return 200 '{}'; }";
  auto https = NginxServer::start({.root = root.path(),
                                   .server_directives = directives,
                                   .certificate = certificates.certificate("good"),
                                   .key = certificates.key("good")});
  ASSERT_TRUE(https) << https.error();
  auto http = NginxServer::start({.root = root.path(),
                                  .server_directives = "location /up { return 302 " + (*https)->url("/ok") + "; }\n" +
                                                       "    location /file { return 302 file:///etc/passwd; }"});
  ASSERT_TRUE(http) << http.error();

  struct Case {
    std::string name;
    std::string url;
    std::string refused;  // the target the error names; empty: followed
  };
  const Case cases[] = {
      {"https to http", (*https)->url("/downgrade"), plain.url("/collect")},
      {"https to file", (*https)->url("/file"), "file:///etc/passwd"},
      {"https to ftp", (*https)->url("/ftp"), "ftp://127.0.0.1/x"},
      {"http to file", (*http)->url("/file"), "file:///etc/passwd"},
      {"https to https", (*https)->url("/hop"), ""},
      {"http to https", (*http)->url("/up"), ""},
  };
  test::ScopedEnv env;
  clear_proxy_variables(env);
  platform::HttpClient client({.ca_file = certificates.ca().string()});
  for (const Case& c : cases) {
    // The collector's request, the lookup's and the download's alike.
    auto posted = client.post_json(c.url, {}, R"({"events":[]})");
    auto text = client.get_text(c.url, {});
    platform::HttpClient::StreamSink sink;
    auto streamed = client.get_stream(c.url, {}, sink);
    if (c.refused.empty()) {
      ASSERT_TRUE(posted.has_value()) << "case: " << c.name << ": " << posted.error().description;
      EXPECT_EQ(*posted, 200) << "case: " << c.name;
      ASSERT_TRUE(text.has_value()) << "case: " << c.name;
      EXPECT_EQ(text->text, "{}") << "case: " << c.name;
      EXPECT_TRUE(streamed.has_value()) << "case: " << c.name;
      continue;
    }
    for (const auto* error :
         {posted ? nullptr : &posted.error(), text ? nullptr : &text.error(), streamed ? nullptr : &streamed.error()}) {
      ASSERT_NE(error, nullptr) << "case: " << c.name << ": followed";
      EXPECT_EQ(error->cause, platform::HttpError::Cause::Redirect) << "case: " << c.name << ": " << error->description;
      EXPECT_TRUE(error->description.starts_with("拒绝重定向: ")) << "case: " << c.name << ": " << error->description;
      EXPECT_TRUE(error->description.ends_with(c.refused)) << "case: " << c.name << ": " << error->description;
      EXPECT_EQ(error->description.find("s3cret"), std::string::npos) << "case: " << c.name;
    }
  }
  EXPECT_EQ(plain_requests.load(), 0) << "nothing went out over plain http";
}

}  // namespace
}  // namespace vantel::install
