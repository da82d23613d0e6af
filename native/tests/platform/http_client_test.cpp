/*
 * Runs HttpClient against servers on the loopback interface and checks what its caller sees:
 * status, headers and body pieces on success, and stage, cause and text on failure. Stream tests
 * mostly record the transfer through a sink and compare the record once the call has returned.
 * Ordinary replies come from an HTTP server, while cut, reset or malformed ones are sent byte for
 * byte by a raw server. What a handler stores for the test to read is guarded by a mutex.
 */
#include "platform/http_client.hpp"

#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/analytics_collector.hpp"
#include "support/loopback_http_server.hpp"
#include "support/loopback_raw_server.hpp"
#include "support/scoped_env.hpp"

namespace vantel::platform {
namespace {

using test::LoopbackHttpServer;
using test::LoopbackRawServer;
using test::RawConnection;
using Stage = HttpError::Stage;
using Cause = HttpError::Cause;
using namespace std::chrono_literals;

// Leaves every field at its default, which the tests take as no limit. A server that neither
// answers nor closes would hang a request made with it.
constexpr HttpTimeouts kNoLimits{};

// What one transfer reported, in a form that can be checked after it has ended. Use a new one per
// transfer, since a second head counts as a failure.
struct Seen {
  std::optional<int> status;
  // Two levels: the outer one is empty until a head arrives, the inner one is empty when that head
  // declared no length.
  std::optional<std::optional<std::uint64_t>> declared;
  std::vector<std::string> chunks;
  bool chunk_before_head = false;
  ResponseHead head;
  std::string body() const {
    std::string all;
    for (const auto& c : chunks) all += c;
    return all;
  }
};

// The sink keeps a reference, so the Seen has to outlive the transfer. Both functions accept
// everything; tests that need a refusal replace one of them.
HttpClient::StreamSink recording_sink(Seen& seen) {
  HttpClient::StreamSink sink;
  sink.on_head = [&seen](const ResponseHead& head) -> Result<void> {
    // Also catches the head of a redirect reaching the sink, since the final response would then
    // be the second one.
    EXPECT_FALSE(seen.status.has_value()) << "the head is reported once";
    seen.status = head.status;
    seen.declared = head.declared_length;
    seen.head = head;
    return {};
  };
  sink.on_chunk = [&seen](std::string_view chunk) -> Result<void> {
    if (!seen.status) seen.chunk_before_head = true;
    // Copies the bytes, because a string_view does not own them and they are compared only after
    // the transfer.
    seen.chunks.emplace_back(chunk);
    return {};
  };
  return sink;
}

// A raw reply: the whole text is sent, then the connection ends (reset when asked).
LoopbackRawServer::Handler raw_reply(std::string reply, bool reset_after = false) {
  // The request is read before the reply goes out: closing a socket with unread input can make the
  // system send a reset, and the client could then lose a reply meant to end cleanly.
  return [reply = std::move(reply), reset_after](RawConnection& c) {
    c.read_request_head();
    c.send(reply);
    if (reset_after) c.reset();
  };
}

const std::string kBody(100'000, 'x');

TEST(HttpClientStream, ReportsTheDeclaredLengthOfTheFinalResponseBeforeAnyChunk) {
  LoopbackHttpServer server([](httplib::Server& s) {
    s.Get("/sized",
          [](const httplib::Request&, httplib::Response& res) { res.set_content(kBody, "application/octet-stream"); });
    // The redirect has 26 bytes of its own. Neither its head nor those bytes may reach the sink;
    // the /moved case expects the same 100,000 bytes as /sized.
    s.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/sized");
      res.set_content("a redirect body of its own", "text/plain");
    });
    s.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("gone", "text/plain");
    });
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      // Called again with a growing offset: ten calls write 10,000 bytes each, and at offset
      // 100,000 the next one ends the body.
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset < kBody.size())
          sink.write(kBody.data() + offset, std::min<size_t>(10'000, kBody.size() - offset));
        else
          sink.done();
        return true;
      });
    });
  });
  // With neither a length nor chunked encoding, the end of the connection is the end of the body,
  // so here closing is a success.
  LoopbackRawServer close_delimited(raw_reply("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil close"));
  // The length of 99 is wrong on purpose. HTTP lets chunked encoding override it, so the body is
  // the 5 bytes of "hello" and no length may be reported.
  LoopbackRawServer chunked_and_length(
      raw_reply("HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                "5\r\nhello\r\n0\r\n\r\n"));

  struct Case {
    std::string name;
    std::string url;
    int status;
    std::optional<std::uint64_t> declared;
    std::string body;
  };
  // A 404 counts as a successful transfer: the error status reaches the caller with its 4-byte
  // body "gone".
  const Case cases[] = {
      {"content length", server.url("/sized"), 200, kBody.size(), kBody},
      {"redirect then content length", server.url("/moved"), 200, kBody.size(), kBody},
      {"length zero", server.url("/empty"), 200, 0, ""},
      {"error status with a length", server.url("/missing"), 404, 4, "gone"},
      {"chunked", server.url("/chunked"), 200, std::nullopt, kBody},
      {"close delimited", close_delimited.url("/"), 200, std::nullopt, "until close"},
      {"chunked wins over a length", chunked_and_length.url("/"), 200, std::nullopt, "hello"},
  };
  HttpClient client;
  for (const Case& c : cases) {
    Seen seen;
    auto result = client.get_stream(c.url, kNoLimits, recording_sink(seen));
    ASSERT_TRUE(result.has_value()) << "case: " << c.name << ": " << result.error().description;
    EXPECT_EQ(seen.status, c.status) << "case: " << c.name;
    // Wrapping the expected value fills the outer level, so an expected nullopt means a head
    // without a length, not a missing head.
    EXPECT_EQ(seen.declared, std::optional<std::optional<std::uint64_t>>(c.declared)) << "case: " << c.name;
    EXPECT_EQ(seen.body(), c.body) << "case: " << c.name;
    EXPECT_FALSE(seen.chunk_before_head) << "case: " << c.name;
    for (const auto& chunk : seen.chunks) EXPECT_FALSE(chunk.empty()) << "case: " << c.name;
  }
}

// A sink can end a transfer by refusing the head, by refusing a chunk or by throwing. All three
// have to give Stage::Aborted and keep the sink's text, so that a caller can tell its own refusal
// from a network failure.
TEST(HttpClientStream, SinkErrorsStopTheTransferWithTheirOwnText) {
  LoopbackHttpServer server([](httplib::Server& s) {
    s.Get("/sized", [](const httplib::Request&, httplib::Response& res) { res.set_content(kBody, "text/plain"); });
  });
  HttpClient client;

  Seen seen;
  // on_chunk still records, so a chunk delivered after the refusal would show up in seen.
  HttpClient::StreamSink refuse_head = recording_sink(seen);
  refuse_head.on_head = [](const ResponseHead&) -> Result<void> { return fail("no length here"); };
  auto head_refused = client.get_stream(server.url("/sized"), kNoLimits, refuse_head);
  ASSERT_FALSE(head_refused.has_value());
  EXPECT_EQ(head_refused.error().stage, Stage::Aborted);
  EXPECT_EQ(head_refused.error().description, "no length here");
  EXPECT_TRUE(seen.chunks.empty()) << "no chunk after a refused head";

  int chunks = 0;
  // on_head stays unset here and in the throwing sink, so the client also has to cope with a sink
  // that has no head function.
  HttpClient::StreamSink refuse_chunk;
  refuse_chunk.on_chunk = [&chunks](std::string_view) -> Result<void> {
    ++chunks;
    return fail("disk full");
  };
  auto chunk_refused = client.get_stream(server.url("/sized"), kNoLimits, refuse_chunk);
  ASSERT_FALSE(chunk_refused.has_value());
  EXPECT_EQ(chunk_refused.error().stage, Stage::Aborted);
  EXPECT_EQ(chunk_refused.error().description, "disk full");
  EXPECT_EQ(chunks, 1);

  HttpClient::StreamSink throwing;
  // An exception must not unwind through libcurl's C code, so it has to come back as an ordinary
  // error that carries its message.
  throwing.on_chunk = [](std::string_view) -> Result<void> { throw std::runtime_error("boom"); };
  auto thrown = client.get_stream(server.url("/sized"), kNoLimits, throwing);
  ASSERT_FALSE(thrown.has_value());
  EXPECT_EQ(thrown.error().stage, Stage::Aborted);
  EXPECT_NE(thrown.error().description.find("boom"), std::string::npos) << thrown.error().description;

  // The client stays usable after aborted transfers.
  Seen after;
  ASSERT_TRUE(client.get_stream(server.url("/sized"), kNoLimits, recording_sink(after)).has_value());
  EXPECT_EQ(after.body(), kBody);
}

// The dividing line is the head of the final response: a failure before it has Stage::Request, one
// after it Stage::Body. Both get_stream and get_text have to agree on that for every case in the
// table.
TEST(HttpClientFailures, TellRequestFailuresFromBodyFailures) {
  LoopbackHttpServer loop([](httplib::Server& s) {
    s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  });
  test::RefusingPort refusing;
  auto tls = LoopbackHttpServer::self_signed_https([](httplib::Server& s) {
    s.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
  });
  // Promises 1000 bytes, sends 400 and then resets the connection.
  LoopbackRawServer reset_mid_body(
      raw_reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'x'), true));
  // The same reply with an orderly close. The 600 missing bytes still make it a failure, and the
  // text has to name that number.
  LoopbackRawServer closed_mid_body(
      raw_reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'x')));
  LoopbackRawServer reset_after_head(raw_reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", true));
  // Reads the request and resets without sending a byte, so the connection itself worked but no
  // head ever came.
  LoopbackRawServer reset_before_head([](RawConnection& c) {
    c.read_request_head();
    c.reset();
  });
  LoopbackRawServer garbage(raw_reply("this is not HTTP at all\r\n\r\n"));

  struct Case {
    std::string name;
    std::string url;
    Stage stage;
    std::string description_part;
    Cause cause;
  };
  // An empty description_part matches any text, as find of an empty string returns 0; those rows
  // rest on stage and cause, plus the check that the text is not empty.
  const Case cases[] = {
      {"refused connection", refusing.endpoint() + "/", Stage::Request, "Couldn't connect", Cause::Refused},
      {"redirect loop", loop.url("/loop"), Stage::Request, "redirect", Cause::Other},
      {"self-signed certificate", tls->url("/"), Stage::Request, "certificate", Cause::Certificate},
      {"unsupported scheme", "ftp://127.0.0.1/x", Stage::Request, "ftp", Cause::Other},
      {"malformed address", "http://[::1/x", Stage::Request, "", Cause::BadAddress},
      {"reset before the head", reset_before_head.url("/"), Stage::Request, "", Cause::Broken},
      {"not HTTP", garbage.url("/"), Stage::Request, "", Cause::Other},
      {"reset mid-body", reset_mid_body.url("/"), Stage::Body, "", Cause::Broken},
      {"closed mid-body", closed_mid_body.url("/"), Stage::Body, "600 bytes remaining", Cause::Broken},
      {"reset after the head", reset_after_head.url("/"), Stage::Body, "", Cause::Broken},
  };
  HttpClient client;
  for (const Case& c : cases) {
    Seen seen;
    auto result = client.get_stream(c.url, kNoLimits, recording_sink(seen));
    ASSERT_FALSE(result.has_value()) << "case: " << c.name;
    EXPECT_EQ(result.error().stage, c.stage) << "case: " << c.name << ": " << result.error().description;
    EXPECT_FALSE(result.error().description.empty()) << "case: " << c.name;
    EXPECT_NE(result.error().description.find(c.description_part), std::string::npos)
        << "case: " << c.name << ": " << result.error().description;
    // The sink has seen a head exactly when the failure came in the body. For the redirect loop
    // this means that none of the redirects' heads was reported.
    EXPECT_EQ(seen.status.has_value(), c.stage == Stage::Body) << "case: " << c.name;
    EXPECT_EQ(result.error().cause, c.cause) << "case: " << c.name << ": " << result.error().description;

    // get_text must not pass off a cut body as a short but complete text.
    auto text = client.get_text(c.url, kNoLimits);
    ASSERT_FALSE(text.has_value()) << "case: " << c.name << " (text)";
    EXPECT_EQ(text.error().stage, c.stage) << "case: " << c.name << " (text)";
  }
}

// Through a proxy (from the environment, as libcurl reads it), a failed
// connection is the proxy's, and its answer to CONNECT decides the cause: a
// 407 wants a sign-in, any other refusal keeps the tunnel shut. A plain
// request's 407 is a status like any other.
TEST(HttpClientFailures, NameTheProxyWhenItIsTheProxysFault) {
  test::RefusingPort down;
  LoopbackRawServer sign_in(
      raw_reply("HTTP/1.1 407 Proxy Authentication Required\r\n"
                "Proxy-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n\r\n"));
  LoopbackRawServer forbidden(raw_reply("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"));
  struct Case {
    std::string name;
    std::string variable, proxy, url;
    std::optional<Cause> cause;  // nullopt: a response with status 407
  };
  // An https address makes the client ask the proxy for a tunnel with CONNECT, so the proxy's
  // refusal is a failed request. For plain http the proxy answers the request itself, and its 407
  // comes back as a normal response.
  const Case cases[] = {
      {"proxy refuses the connection", "https_proxy", down.endpoint(), "https://vantel.test/", Cause::ProxyUnreachable},
      {"407 on CONNECT", "https_proxy", sign_in.url(), "https://vantel.test/", Cause::ProxySignIn},
      {"403 on CONNECT", "https_proxy", forbidden.url(), "https://vantel.test/", Cause::ProxyUnreachable},
      {"407 on plain http", "http_proxy", sign_in.url(), "http://vantel.test/", std::nullopt},
      {"no_proxy: direct, refused", "http_proxy", sign_in.url(), down.endpoint() + "/", Cause::Refused},
  };
  for (const Case& c : cases) {
    test::ScopedEnv env;
    // Clears what the machine running the test may have set. HTTP_PROXY is absent because libcurl
    // reads only the lower-case name for plain http.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "NO_PROXY"})
      env.unset(name);
    env.set("no_proxy", "127.0.0.1");
    env.set(c.variable, c.proxy);
    // Made after the variables are set and anew for each case, so no connection or setting from
    // another case's proxy can carry over.
    HttpClient client;
    auto result = client.get_text(c.url, {.connect = 10s});
    if (!c.cause) {
      ASSERT_TRUE(result.has_value()) << "case: " << c.name << ": " << result.error().description;
      EXPECT_EQ(result->status, 407) << "case: " << c.name;
      continue;
    }
    ASSERT_FALSE(result.has_value()) << "case: " << c.name;
    EXPECT_EQ(result.error().cause, *c.cause) << "case: " << c.name << ": " << result.error().description;
  }
}

// Each limit ends its request with its own cause and a text naming the limit;
// a slow trickle is not a stall. One client makes every request: a request's
// limits are its own, never left over from the one before.
TEST(HttpClientLimits, EndRequestsThatHangWithATextNamingTheLimit) {
  // Takes the request and then keeps the connection open in silence, so nothing but a limit can
  // end the transfer.
  LoopbackRawServer silent([](RawConnection& c) {
    c.read_request_head();
    c.hold_until_peer_leaves();
  });
  LoopbackRawServer stalls_mid_body([](RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 's'));
    c.hold_until_peer_leaves();
  });
  // Ten bytes, one every 100 ms, make a transfer of about one second with no long gap in it.
  LoopbackRawServer trickle([](RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n");
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(100ms);
      c.send("t");
    }
  });

  struct Case {
    std::string name;
    std::string url;
    HttpTimeouts limits;
    std::optional<Cause> cause;  // nullopt: succeeds
    Stage stage = Stage::Request;
    std::string description;
  };
  // The limits are positional: the second is the overall one, the third the stall one, and 0 ms
  // switches a limit off. The trickle first follows the 400 ms case, whose limit would cut it if
  // it stuck. Later it runs with a 700 ms stall limit, shorter than the whole transfer but longer
  // than any gap, so it passes only if each byte restarts the wait. In the texts 300 ms stays in
  // milliseconds, while 2000 ms is shown as 2 s.
  const Case cases[] = {
      {"no answer, overall limit",
       silent.url("/"),
       {0ms, 400ms, 0ms},
       Cause::TotalTimeout,
       Stage::Request,
       "Operation timed out: no complete response within 400 ms"},
      {"a byte every 100 ms, no limits after the overall limit", trickle.url("/"), {}, std::nullopt},
      {"no answer, stall limit",
       silent.url("/"),
       {0ms, 0ms, 300ms},
       Cause::Stalled,
       Stage::Request,
       "Transfer stalled: no data received for 300 ms"},
      {"stops mid-body",
       stalls_mid_body.url("/"),
       {0ms, 0ms, 2000ms},
       Cause::Stalled,
       Stage::Body,
       "Transfer stalled: no data received for 2 s"},
      {"a byte every 100 ms", trickle.url("/"), {0ms, 0ms, 700ms}, std::nullopt},
  };
  HttpClient client;
  for (const Case& c : cases) {
    Seen seen;
    auto result = client.get_stream(c.url, c.limits, recording_sink(seen));
    if (!c.cause) {
      ASSERT_TRUE(result.has_value()) << "case: " << c.name << ": " << result.error().description;
      EXPECT_EQ(seen.body(), std::string(10, 't')) << "case: " << c.name;
      continue;
    }
    ASSERT_FALSE(result.has_value()) << "case: " << c.name;
    EXPECT_EQ(result.error().cause, *c.cause) << "case: " << c.name << ": " << result.error().description;
    EXPECT_EQ(result.error().stage, c.stage) << "case: " << c.name;
    EXPECT_EQ(result.error().description, c.description) << "case: " << c.name;
  }
}

TEST(HttpClientStream, SendsRequestHeadersAndShowsResponseHeaders) {
  std::mutex mutex;
  std::string range;
  LoopbackHttpServer server([&](httplib::Server& s) {
    s.Get("/p", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      range = req.get_header_value("X-Range");
      res.set_header("ETag", "\"v1\"");
      res.set_header("Retry-After", "7");
      res.set_content("body", "text/plain");
    });
  });
  HttpClient client;
  Seen seen;
  ASSERT_TRUE(client.get_stream(server.url("/p"), kNoLimits, recording_sink(seen), {"X-Range: bytes=5-"}).has_value());
  // Lookup ignores case, as HTTP header names do, and the quotes are part of the ETag's value. A
  // header that was not sent gives nullopt rather than an empty string.
  EXPECT_EQ(seen.head.header("etag"), "\"v1\"");
  EXPECT_EQ(seen.head.header("RETRY-AFTER"), "7");
  EXPECT_EQ(seen.head.header("Content-Range"), std::nullopt);
  std::lock_guard lock(mutex);
  EXPECT_EQ(range, "bytes=5-");
}

TEST(RetryAfterDelay, ReadsSecondsAndDates) {
  const std::time_t now = 1'700'000'000;  // Tue, 14 Nov 2023 22:13:20 GMT
  // A number has to fill the whole value apart from surrounding spaces, so "5s" and "-3" give
  // nothing. A date counts from now: 22:13:50 is 30 seconds after 22:13:20, while 22:00:00 is 800
  // seconds earlier and gives 0, not a negative wait.
  const std::pair<std::string, std::optional<long long>> cases[] = {
      {"5", 5},
      {" 120 ", 120},
      {"0", 0},
      {"Tue, 14 Nov 2023 22:13:50 GMT", 30},
      {"Tue, 14 Nov 2023 22:00:00 GMT", 0},
      {"soon", std::nullopt},
      {"5s", std::nullopt},
      {"-3", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, seconds] : cases) {
    auto delay = retry_after_delay(value, now);
    EXPECT_EQ(delay ? std::optional<long long>(delay->count()) : std::nullopt, seconds) << "case: " << value;
  }
}

// The query can carry a key, and error texts may end up where others read them. Each row fails in
// a different way, and neither the POST nor the GET may repeat the marker string in its
// description.
TEST(HttpClientFailures, NeverShowTheQueryOfTheAddress) {
  const std::string secret = "Qm8IrUj0Rj3RjIw7Eg1CmF";
  LoopbackHttpServer loop([&secret](httplib::Server& s) {
    // The redirect's target holds the marker too, which covers texts built from the last address
    // as well as the first. Status 307 keeps the method, so a POST goes round the loop as a POST.
    auto again = [&secret](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/loop?sig=" + secret + "&next=1", 307);
    };
    s.Get("/loop", again);
    s.Post("/loop", again);
  });
  // Needs no handlers: the certificate is rejected before any request is sent.
  auto tls = LoopbackHttpServer::self_signed_https({});
  test::RefusingPort refusing;
  const std::string query = "?measurement_id=G-TEST&api_secret=" + secret;
  // In order: a refused connection, a redirect loop, a rejected certificate, a port above 65535,
  // an unclosed bracket and an unsupported scheme. The last three fail on the address alone.
  const std::string cases[] = {
      refusing.endpoint() + "/mp/collect" + query,
      loop.url("/loop") + query,
      tls->url("/mp/collect") + query,
      "http://127.0.0.1:99999/mp/collect" + query,
      "http://[::1/mp/collect" + query,
      "gopher://127.0.0.1/mp/collect" + query,
  };
  HttpClient client;
  for (const std::string& url : cases) {
    auto posted = client.post_json(url, kNoLimits, "{}");
    ASSERT_FALSE(posted.has_value()) << "case: " << url;
    EXPECT_EQ(posted.error().description.find(secret), std::string::npos)
        << "case: " << url << ": " << posted.error().description;
    auto fetched = client.get_text(url, kNoLimits);
    ASSERT_FALSE(fetched.has_value()) << "case: " << url;
    EXPECT_EQ(fetched.error().description.find(secret), std::string::npos)
        << "case: " << url << ": " << fetched.error().description;
  }
}

TEST(HttpClientText, DecodesTheBodyAndSendsTheGivenHeaders) {
  std::mutex mutex;
  std::vector<std::string> accepts;
  LoopbackHttpServer server([&](httplib::Server& s) {
    s.Get("/latin1", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      accepts.push_back(req.get_header_value("Accept"));
      res.status = 418;
      // In ISO-8859-1 the byte E9 is an accented e, which UTF-8 writes as the two bytes C3 A9. The
      // client has to convert by the charset named in the content type.
      res.set_content("caf\xE9", "text/plain; charset=ISO-8859-1");
    });
  });
  HttpClient client;
  auto response = client.get_text(server.url("/latin1"), kNoLimits, {"Accept: application/json"});
  ASSERT_TRUE(response.has_value()) << response.error().description;
  EXPECT_EQ(response->status, 418);
  // The content type is reported as it was sent, so it still names the old charset although the
  // text is already UTF-8.
  EXPECT_EQ(response->content_type, "text/plain; charset=ISO-8859-1");
  EXPECT_EQ(response->text, "caf\xC3\xA9");
  std::lock_guard lock(mutex);
  EXPECT_EQ(accepts, std::vector<std::string>{"application/json"});
}

TEST(HttpClientText, SendsTheQueryAsABrowserWould) {
  std::mutex mutex;
  std::string target;
  httplib::Params params;
  LoopbackHttpServer server([&](httplib::Server& s) {
    s.Get("/api/new-version", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      // target is the request line's address as sent, and params holds the decoded pairs; checking
      // both shows that the escaping is right on the wire and reads back to the original.
      target = req.target;
      params = req.params;
      res.set_content("{}", "application/json");
    });
  });
  HttpClient client;
  // The space has to be sent as %20. Everything from the # on is a fragment, which stays with the
  // client, so the stray quote in it does no harm.
  ASSERT_TRUE(client.get_text(server.url("/api/new-version?campaignName=a b&c=d#frag\"x"), kNoLimits).has_value());
  std::lock_guard lock(mutex);
  EXPECT_EQ(target, "/api/new-version?campaignName=a%20b&c=d");
  EXPECT_EQ(params.count("c"), 1u);
  EXPECT_EQ(params.find("campaignName")->second, "a b");
}

TEST(HttpClientPost, SendsJsonAndReturnsTheStatusWhatEverTheBody) {
  struct Received {
    std::string method, content_type, body;
  };
  std::mutex mutex;
  std::vector<Received> received;
  LoopbackHttpServer server([&](httplib::Server& s) {
    // The handlers hold copies of this lambda, but it captures by reference, so all of them add to
    // the same list under the same mutex.
    auto record = [&](const httplib::Request& req) {
      std::lock_guard lock(mutex);
      received.push_back({req.method, req.get_header_value("Content-Type"), req.body});
    };
    s.Post("/204", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.status = 204;
    });
    s.Post("/500", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.status = 500;
      // A large body that the caller never sees: post_json returns the status alone, and neither
      // its size nor the 500 makes the call fail.
      res.set_content(std::string(200'000, 'e'), "text/plain");
    });
    s.Get("/204", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.status = 204;
    });
  });
  // Promises 50 bytes, sends the 7 of "partial" and resets. Unlike a GET, a POST whose status has
  // arrived counts as answered, so 200 is expected.
  LoopbackRawServer broken_after_head(raw_reply("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\npartial", true));

  HttpClient client;
  auto first = client.post_json(server.url("/204"), kNoLimits, R"({"a":1})");
  ASSERT_TRUE(first.has_value()) << first.error().description;
  EXPECT_EQ(*first, 204);
  auto second = client.post_json(server.url("/500"), kNoLimits, R"({"b":2})");
  ASSERT_TRUE(second.has_value()) << second.error().description;
  EXPECT_EQ(*second, 500);
  // The same client goes back to GET after a POST.
  ASSERT_TRUE(client.get_text(server.url("/204"), kNoLimits).has_value());
  auto broken = client.post_json(broken_after_head.url("/"), kNoLimits, "{}");
  ASSERT_TRUE(broken.has_value()) << broken.error().description;
  EXPECT_EQ(*broken, 200);

  std::lock_guard lock(mutex);
  // Three, not four, because the last POST went to the raw server, which records nothing. This has
  // to be an ASSERT, as the lines below index the list.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].content_type, "application/json");
  EXPECT_EQ(received[0].body, R"({"a":1})");
  EXPECT_EQ(received[1].body, R"({"b":2})");
  // A client still set up for POST would show here as a wrong method or a leftover body.
  EXPECT_EQ(received[2].method, "GET");
  EXPECT_EQ(received[2].body, "");
}

TEST(StatusLine, GivesTheCodeAndItsStandardReason) {
  // 599 has no standard reason, yet the line still starts with the number, so a log keeps the
  // code.
  const std::pair<int, std::string> cases[] = {
      {204, "204 No Content"},
      {200, "200 OK"},
      {400, "400 Bad Request"},
      {500, "500 Internal Server Error"},
      {599, "599 <unknown status code>"},
  };
  for (const auto& [status, line] : cases) EXPECT_EQ(status_line(status), line) << "case: " << status;
}

// The pieces libcurl hands over come to the sink as the socket reads they
// came in, never more than the receive buffer at once, and what was read
// before a connection ends early reaches the sink before the error does.
TEST(HttpClientStream, ChunksStayWithinTheReceiveBufferAndNoReadByteIsLost) {
  const std::string big(4 << 20, 'b');
  LoopbackHttpServer server([&big](httplib::Server& s) {
    s.Get("/big", [&big](const httplib::Request&, httplib::Response& res) {
      res.set_content(big, "application/octet-stream");
    });
  });
  const std::string part(300'000, 'p');
  // Ends with an orderly close, because a reset could make the system drop bytes that had arrived
  // but were not yet read, and then the full 300,000 could not be expected.
  LoopbackRawServer cut_short(raw_reply("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + part));
  HttpClient client;

  Seen whole;
  ASSERT_TRUE(client.get_stream(server.url("/big"), kNoLimits, recording_sink(whole)).has_value());
  EXPECT_EQ(whole.body().size(), big.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print both 4 MiB strings.
  EXPECT_TRUE(whole.body() == big);
  // The bound is 102,400 bytes, so the 4,194,304 bytes of the body need at least 41 chunks.
  for (const auto& chunk : whole.chunks) EXPECT_LE(chunk.size(), 100u * 1024);

  Seen cut;
  auto ended = client.get_stream(cut_short.url("/"), kNoLimits, recording_sink(cut));
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error().stage, Stage::Body);
  EXPECT_EQ(cut.body().size(), part.size()) << "bytes read before the end are delivered";
  EXPECT_TRUE(cut.body() == part);
}

}  // namespace
}  // namespace vantel::platform
