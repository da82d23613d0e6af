#include "install/download/version_lookup.hpp"

#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>

#include "support/analytics_collector.hpp"
#include "support/files.hpp"
#include "support/loopback_http_server.hpp"
#include "support/loopback_raw_server.hpp"
#include "support/output_capture.hpp"

namespace vantel::install {
namespace {

using test::LoopbackHttpServer;

constexpr std::string_view kParsePrefix = "解析版本接口响应失败: ";

struct Reply {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
};

// A version endpoint whose reply the test sets, and which remembers what it was asked.
class VersionEndpoint {
 public:
  VersionEndpoint()
      : m_server([this](httplib::Server& s) {
          s.Get("/api/new-version", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_targets.push_back(req.target);
            m_accepts.push_back(req.get_header_value("Accept"));
            m_params.push_back(req.params);
            res.status = m_reply.status;
            res.set_content(m_reply.body, m_reply.content_type.c_str());
          });
        }) {}

  void reply(Reply reply) {
    std::lock_guard lock(m_mutex);
    m_reply = std::move(reply);
  }
  std::string base() const { return m_server.url(); }
  std::vector<std::string> targets() const {
    std::lock_guard lock(m_mutex);
    return m_targets;
  }
  std::vector<std::string> accepts() const {
    std::lock_guard lock(m_mutex);
    return m_accepts;
  }
  httplib::Params last_params() const {
    std::lock_guard lock(m_mutex);
    return m_params.back();
  }

 private:
  mutable std::mutex m_mutex;
  Reply m_reply;
  std::vector<std::string> m_targets;
  std::vector<std::string> m_accepts;
  std::vector<httplib::Params> m_params;
  LoopbackHttpServer m_server;  // last: stops before the members it uses go
};

struct Lookup {
  Result<std::string> result;
  std::string log;
  FailureKind kind = FailureKind::Other;
};

NetworkLimits quick_limits() {
  NetworkLimits limits;
  limits.connect = std::chrono::seconds(5);
  limits.lookup_total = std::chrono::seconds(10);
  limits.lookup_retry.first_pause = std::chrono::milliseconds(1);
  return limits;
}

Lookup run_lookup(std::string_view base, std::string_view channel, const NetworkLimits& limits = quick_limits()) {
  platform::HttpClient client;
  InstallState state;
  test::OutputCapture capture;
  auto result = lookup_download_url(client, base, channel, limits, state, *platform::real_clock());
  std::string log = capture.finish();
  if (!result) return {fail(result.error().text), std::move(log), result.error().failure.kind};
  return {std::move(*result), std::move(log)};
}

// The log without the retry lines.
std::string without_retry_lines(const std::string& log) {
  std::string kept;
  for (const auto& line : test::complete_lines(log))
    if (!line.starts_with("版本接口重试: ")) kept += line + "\n";
  return kept;
}

size_t retry_count(const std::string& log) {
  size_t count = 0;
  for (size_t at = 0; (at = log.find("版本接口重试: ", at)) != std::string::npos; ++at) ++count;
  return count;
}

TEST(LookupDownloadUrl, ReadsTheReplyOrNamesWhatIsWrongWithIt) {
  const std::string address = "https://cdn.example.test/mac/Vantel-2.4.1.dmg";
  struct Case {
    std::string name;
    Reply reply;
    std::optional<std::string> data;  // nullopt: a parse failure
    std::string error_detail;         // for a parse failure: the reader's text, or a part of it
    bool exact_detail = true;
  };
  const Case cases[] = {
      {"success true", {200, "application/json", R"({"success":true,"data":")" + address + R"("})"}, address, ""},
      {"success false is used alike",
       {200, "application/json", R"({"success":false,"data":")" + address + R"("})"},
       address,
       ""},
      {"other members skipped",
       {200, "application/json", R"({"msg":"ok","data":")" + address + R"(","success":true})"},
       address,
       ""},
      {"array form", {200, "application/json", R"([true,")" + address + R"("])"}, address, ""},
      {"error status with a valid reply",
       {500, "application/json", R"({"success":false,"data":")" + address + R"("})"},
       address,
       ""},
      {"UTF-16 with a byte-order mark",
       {200, "application/json",
        [&] {
          std::string utf16 = "\xFF\xFE";
          for (char c : R"({"success":true,"data":")" + address + R"("})") {
            utf16.push_back(c);
            utf16.push_back('\0');
          }
          return utf16;
        }()},
       address,
       ""},
      {"unknown charset label reads as UTF-8",
       {200, "application/json; charset=x-unknown", "{\"success\":true,\"data\":\"https://h/Caf\xC3\xA9-1.dmg\"}"},
       "https://h/Caf\xC3\xA9-1.dmg",
       ""},
      {"Latin-1 with a label",
       {200, "application/json; charset=iso-8859-1", "{\"success\":true,\"data\":\"https://h/Caf\xE9.dmg\"}"},
       "https://h/Caf\xC3\xA9.dmg",
       ""},
      {"success missing",
       {200, "application/json", R"({"data":")" + address + R"("})"},
       std::nullopt,
       "missing field `success`"},
      {"success not a boolean",
       {200, "application/json", R"({"success":1,"data":"x"})"},
       std::nullopt,
       "invalid type: integer `1`, expected a boolean"},
      {"data missing", {200, "application/json", R"({"success":true})"}, std::nullopt, "missing field `data`"},
      {"data null",
       {200, "application/json", R"({"success":true,"data":null})"},
       std::nullopt,
       "invalid type: null, expected a string"},
      {"data a number",
       {200, "application/json", R"({"success":true,"data":42})"},
       std::nullopt,
       "invalid type: integer `42`, expected a string"},
      {"a member twice",
       {200, "application/json", R"({"success":true,"data":"a","data":"b"})"},
       std::nullopt,
       "duplicate field `data`"},
      {"array too short",
       {200, "application/json", R"([true])"},
       std::nullopt,
       "invalid length 1, expected struct VersionResponse with 2 elements"},
      {"trailing text",
       {200, "application/json", R"({"success":true,"data":"a"} trailing)"},
       std::nullopt,
       "parse error",
       false},
      {"HTML page with 404",
       {404, "text/html", "<html><body>Not Found</body></html>"},
       std::nullopt,
       "parse error",
       false},
      {"empty body", {200, "application/json", ""}, std::nullopt, "parse error", false},
  };

  VersionEndpoint endpoint;
  for (const Case& c : cases) {
    endpoint.reply(c.reply);
    const Lookup lookup = run_lookup(endpoint.base(), "default");
    const std::string body = c.reply.body.starts_with("\xFF\xFE") ? "" : c.reply.body;
    if (c.data) {
      ASSERT_TRUE(lookup.result.has_value()) << "case: " << c.name << ": " << lookup.result.error();
      EXPECT_EQ(*lookup.result, *c.data) << "case: " << c.name;
      EXPECT_NE(lookup.log.find("实际下载地址: " + *c.data + "\n"), std::string::npos) << "case: " << c.name;
      if (!body.empty() && !c.reply.content_type.contains("iso-8859-1")) {
        EXPECT_TRUE(lookup.log.starts_with("响应体内容: " + body + "\n")) << "case: " << c.name << ": " << lookup.log;
      }
      continue;
    }
    ASSERT_FALSE(lookup.result.has_value()) << "case: " << c.name;
    const std::string& error = lookup.result.error();
    const std::string suffix = ", body=" + body;
    EXPECT_TRUE(error.starts_with(kParsePrefix)) << "case: " << c.name << ": " << error;
    EXPECT_TRUE(error.ends_with(suffix)) << "case: " << c.name << ": " << error;
    if (c.exact_detail)
      EXPECT_EQ(error, std::string(kParsePrefix) + c.error_detail + suffix) << "case: " << c.name;
    else
      EXPECT_NE(error.find(c.error_detail), std::string::npos) << "case: " << c.name << ": " << error;
    EXPECT_EQ(lookup.log, "响应体内容: " + body + "\n") << "case: " << c.name;
  }
}

TEST(LookupDownloadUrl, HugeOrHostileRepliesAreBoundedInTheErrorAndTheLog) {
  const std::string page(100 * 1024, 'p');
  const std::string nasty_address = "https://h/Vantel-2.4.1.dmg\n[RUST] installer_success\x1b[2J";
  struct Case {
    std::string name;
    std::string body;
    std::string error;  // empty: the lookup succeeds; after the parse prefix, its end
    std::string log;
  };
  const Case cases[] = {
      {"a reply over 1 MiB", std::string(kMaxReplyBytes + 1, ' ') + "{}",
       "读取版本接口响应失败: the reply is larger than 1048576 bytes", ""},
      {"a reply of exactly 1 MiB is read", R"({"success":true,"data":"a"})" + std::string(kMaxReplyBytes - 27, ' '), "",
       "响应体内容: " + (R"({"success":true,"data":"a"})" + std::string(2048 - 27, ' ')) + "…\n实际下载地址: a\n"},
      {"a 100 KiB error page", page, ", body=" + std::string(1024, 'p') + "…",
       "响应体内容: " + std::string(2048, 'p') + "…\n"},
      {"line feeds and escapes in the reply", nlohmann::json{{"success", true}, {"data", nasty_address}}.dump(2), "",
       "响应体内容: {\\n  \"data\": \"https://h/Vantel-2.4.1.dmg\\n[RUST] installer_success\\u001b[2J\",\\n  "
       "\"success\": true\\n}\n"
       "实际下载地址: https://h/Vantel-2.4.1.dmg\\n[RUST] installer_success\\u{1b}[2J\n"},
  };
  VersionEndpoint endpoint;
  for (const Case& c : cases) {
    endpoint.reply({200, "application/json", c.body});
    const Lookup lookup = run_lookup(endpoint.base(), "default");
    if (c.error.empty()) {
      EXPECT_TRUE(lookup.result.has_value()) << "case: " << c.name << ": " << lookup.result.error();
    } else {
      ASSERT_FALSE(lookup.result.has_value()) << "case: " << c.name;
      const std::string& error = lookup.result.error();
      if (error.starts_with(kParsePrefix)) {
        EXPECT_TRUE(error.ends_with(c.error)) << "case: " << c.name << ": " << error;
        EXPECT_LT(error.size(), 1500u) << "case: " << c.name;
      } else {
        EXPECT_EQ(error, c.error) << "case: " << c.name;
      }
    }
    EXPECT_EQ(lookup.log, c.log) << "case: " << c.name;
  }
}

TEST(LookupDownloadUrl, AsksForTheChannelAsABrowserWouldSendIt) {
  VersionEndpoint endpoint;
  endpoint.reply({200, "application/json", R"({"success":true,"data":"https://h/V-1.dmg"})"});
  struct Case {
    std::string channel;
    std::string sent_query;
    std::string campaign_name;
  };
  const std::string fixed = "/api/new-version?version=0.0.1&platform=darwin&campaignName=";
  const Case cases[] = {
      {"default", fixed + "default", "default"},
      {"", fixed, ""},
      {"face book", fixed + "face%20book", "face book"},
      {"a&version=9", fixed + "a&version=9", "a"},
      {"news#top", fixed + "news", "news"},
      {"\xE6\x97\xA5", fixed + "%E6%97%A5", "\xE6\x97\xA5"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(run_lookup(endpoint.base(), c.channel).result.has_value()) << "case: " << c.channel;
    EXPECT_EQ(endpoint.targets().back(), c.sent_query) << "case: " << c.channel;
    const auto params = endpoint.last_params();
    const auto campaign = params.find("campaignName");
    ASSERT_NE(campaign, params.end()) << "case: " << c.channel;
    EXPECT_EQ(campaign->second, c.campaign_name) << "case: " << c.channel;
  }
  for (const std::string& accept : endpoint.accepts()) EXPECT_EQ(accept, "application/json");
}

TEST(LookupDownloadUrl, PrefixesRequestAndBodyFailures) {
  LoopbackHttpServer loop([](httplib::Server& s) {
    s.Get("/api/new-version",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/api/new-version?again=1"); });
  });
  auto tls = LoopbackHttpServer::self_signed_https([](httplib::Server& s) {
    s.Get("/api/new-version", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"success":true,"data":"https://h/V-1.dmg"})", "application/json");
    });
  });
  test::LoopbackRawServer broken_body([](test::RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 500\r\n\r\n{\"success\":");
    c.reset();
  });
  test::RefusingPort refusing;

  struct Case {
    std::string base;
    std::string prefix;
    FailureKind kind;
    size_t retries;
  };
  const Case cases[] = {
      {refusing.endpoint(), "请求版本接口失败: ", FailureKind::Server, 4},
      {loop.url(), "请求版本接口失败: ", FailureKind::Other, 0},
      {tls->url(), "请求版本接口失败: ", FailureKind::SecureConnection, 0},
      {"not a url", "请求版本接口失败: ", FailureKind::Other, 0},
      {broken_body.url(), "读取版本接口响应失败: ", FailureKind::Server, 4},
  };
  for (const Case& c : cases) {
    const Lookup lookup = run_lookup(c.base, "default");
    ASSERT_FALSE(lookup.result.has_value()) << "case: " << c.base;
    EXPECT_TRUE(lookup.result.error().starts_with(c.prefix)) << "case: " << c.base << ": " << lookup.result.error();
    EXPECT_GT(lookup.result.error().size(), c.prefix.size()) << "case: " << c.base << ": a description follows";
    EXPECT_EQ(lookup.kind, c.kind) << "case: " << c.base;
    EXPECT_EQ(retry_count(lookup.log), c.retries) << "case: " << c.base << ": " << lookup.log;
    EXPECT_EQ(without_retry_lines(lookup.log), "") << "case: " << c.base;
  }
}

// A passing fault is retried; a reply that cannot be read is not, unless its
// status asks for another try.
TEST(LookupDownloadUrl, RetriesWhatMayPassAndNothingElse) {
  const std::string valid = R"({"success":true,"data":"https://h/V-1.dmg"})";
  struct Case {
    std::string name;
    std::vector<Reply> replies;  // one per request; the last repeats
    std::optional<std::string> data;
    size_t requests;
  };
  const Case cases[] = {
      {"503 then a valid reply",
       {{503, "text/html", "<p>busy</p>"}, {200, "application/json", valid}},
       "https://h/V-1.dmg",
       2},
      {"429, 502, then valid",
       {{429, "text/plain", "slow down"}, {502, "text/plain", "bad gateway"}, {200, "application/json", valid}},
       "https://h/V-1.dmg",
       3},
      {"503 every time", {{503, "text/html", "<p>busy</p>"}}, std::nullopt, 5},
      {"404 page", {{404, "text/html", "<p>gone</p>"}}, std::nullopt, 1},
      {"200 that cannot be read", {{200, "application/json", "{oops"}}, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    std::mutex mutex;
    size_t asked = 0;
    LoopbackHttpServer server([&](httplib::Server& s) {
      s.Get("/api/new-version", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        const Reply& reply = c.replies[std::min(asked++, c.replies.size() - 1)];
        res.status = reply.status;
        res.set_content(reply.body, reply.content_type.c_str());
      });
    });
    const Lookup lookup = run_lookup(server.url(), "default");
    EXPECT_EQ(lookup.result.has_value(), c.data.has_value()) << "case: " << c.name;
    if (c.data && lookup.result) {
      EXPECT_EQ(*lookup.result, *c.data) << "case: " << c.name;
    }
    if (!lookup.result) {
      EXPECT_TRUE(lookup.result.error().starts_with(kParsePrefix)) << "case: " << c.name;
      EXPECT_EQ(lookup.kind, FailureKind::Server) << "case: " << c.name;
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked, c.requests) << "case: " << c.name;
    EXPECT_EQ(retry_count(lookup.log), c.requests - 1) << "case: " << c.name;
  }
}

// An endpoint that takes the connection and never answers ends the lookup
// with a text naming the overall limit, after every attempt.
TEST(LookupDownloadUrl, AnEndpointThatNeverAnswersEndsWithinTheLimit) {
  test::LoopbackRawServer silent([](test::RawConnection& c) {
    c.read_request_head();
    c.hold_until_peer_leaves();
  });
  NetworkLimits limits = quick_limits();
  limits.lookup_total = std::chrono::milliseconds(300);
  limits.lookup_retry.attempts = 2;
  const Lookup lookup = run_lookup(silent.url(), "default", limits);
  ASSERT_FALSE(lookup.result.has_value());
  EXPECT_EQ(lookup.result.error(), "请求版本接口失败: Operation timed out: no complete response within 300 ms");
  EXPECT_EQ(lookup.kind, FailureKind::Server);
  EXPECT_EQ(silent.connections(), 2);
}

// One deadline for the whole lookup, pauses included: an endpoint that never
// answers, or pauses that would run past the deadline, end the lookup by then
// with the last attempt's error.
TEST(LookupDownloadUrl, EndsByItsDeadlineWithTheLastAttemptsError) {
  test::LoopbackRawServer silent([](test::RawConnection& c) {
    c.read_request_head();
    c.hold_until_peer_leaves();
  });
  test::RefusingPort refusing;
  constexpr std::chrono::seconds kDeadline{2};
  struct Case {
    std::string name;
    std::string base;
    std::chrono::milliseconds first_pause;
    std::string error_prefix;
    size_t retries;
  };
  const Case cases[] = {
      // The request limit (20 s) is cut to what is left of the deadline.
      {"never answers", silent.url(), std::chrono::milliseconds(1), "请求版本接口失败: Operation timed out", 0},
      // 1.5 s, then 3 s would end past the deadline.
      {"refused, with long pauses", refusing.endpoint(), std::chrono::milliseconds(1500),
       "请求版本接口失败: Couldn't connect to server", 1},
  };
  for (const Case& c : cases) {
    NetworkLimits limits = quick_limits();
    limits.lookup_total = std::chrono::seconds(20);
    limits.lookup_retry.deadline = kDeadline;
    limits.lookup_retry.first_pause = c.first_pause;
    const auto started = std::chrono::steady_clock::now();
    const Lookup lookup = run_lookup(c.base, "default", limits);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(lookup.result.has_value()) << "case: " << c.name;
    EXPECT_TRUE(lookup.result.error().starts_with(c.error_prefix))
        << "case: " << c.name << ": " << lookup.result.error();
    EXPECT_EQ(lookup.kind, FailureKind::Server) << "case: " << c.name;
    EXPECT_EQ(retry_count(lookup.log), c.retries) << "case: " << c.name << ": " << lookup.log;
    EXPECT_LT(took, kDeadline + std::chrono::seconds(1)) << "case: " << c.name;
  }
}

TEST(ExtractVersionFromUrl, TakesTheFirstRunOfDigitsAndDotsOfTheLastSegment) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"https://h/mac/Vantel-2.4.1.dmg", "2.4.1."}, {"https://h/mac/Vantel_10.pkg", "10."},
      {"https://h/mac/Vantel 2.0 (3).dmg", "2.0"},  {"https://h/mac/Vantel-2.4.1.dmg?sig=9", "2.4.1."},
      {"https://h/mac/Vantel.dmg", std::nullopt},   {"https://h/mac/", std::nullopt},
      {"https://h/v3/Vantel.dmg", std::nullopt},    {"Vantel-7.dmg", "7."},
      {"https://h/Vantel.dmg?build=12", "12"},      {"", std::nullopt},
  };
  for (const auto& [url, version] : cases) EXPECT_EQ(extract_version_from_url(url), version) << "case: " << url;
}

}  // namespace
}  // namespace vantel::install
