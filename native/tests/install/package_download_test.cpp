/*
 * Runs download_package against loopback servers and checks what it leaves behind: the returned
 * path or error, the saved file, the log lines, and the progress seen by the window and the
 * install state. DownloadFixture points TMPDIR at its own directory, so a test knows where the
 * file lands, and gathers the log and events. FakeClock takes over the monotonic clock because
 * progress events are limited by elapsed time; with time frozen only the final event is sent. The
 * closing tests cover the file name taken from an address and the quoting of a path.
 */
#include "install/package_download.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "platform/clock.hpp"
#include "support/analytics_collector.hpp"
#include "support/loopback_http_server.hpp"
#include "support/loopback_raw_server.hpp"
#include "support/output_capture.hpp"
#include "support/recording_window.hpp"
#include "support/scratch_dir.hpp"

namespace vantel {
namespace {

using test::LoopbackHttpServer;
using test::LoopbackRawServer;
using test::RawConnection;

// A file that cannot be opened also reads as an empty string, so an empty result alone does not
// prove that the file exists.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Text after the last line feed is dropped: "a\nb" gives only "a". A log line counts only once
  // it is complete.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Replaces the monotonic clock for one test and restores the real one after.
class FakeClock {
 public:
  explicit FakeClock(std::function<platform::Instant()> now) { platform::set_monotonic_clock(std::move(now)); }
  ~FakeClock() { platform::set_monotonic_clock({}); }
};

// One download into a private TMPDIR, with a recording window and a state
// whose download phase has begun.
class DownloadFixture {
 public:
  DownloadFixture() : m_tmpdir("TMPDIR", m_dir.path().string()) {
    // This reads the clock, so a FakeClock made before the fixture also sets the start of the
    // phase. The test with timed pieces makes its clock afterwards, because that clock measures a
    // file in the fixture's directory.
    m_state.begin_download_phase(platform::monotonic_now(), "2.4.1.");
  }

  struct Outcome {
    Result<std::filesystem::path> result;
    std::vector<std::string> log;
  };
  Outcome download(const std::string& url) {
    platform::HttpClient client;
    // The capture must be in place before the download starts and is finished only after it
    // returns; otherwise log lines would be missing from the outcome.
    test::OutputCapture capture;
    auto result = download_package(client, url, m_window, m_state);
    return {std::move(result), lines_of(capture.finish())};
  }

  const std::filesystem::path& tmpdir() const { return m_dir.path(); }
  test::RecordingWindow& window() { return m_window; }
  std::vector<double> events() const {
    std::vector<double> values;
    for (const auto& event : m_window.events()) {
      // The name is checked on every read of the events, so a stray event of another kind fails
      // whichever test asks for the values.
      EXPECT_EQ(event.name, "download_progress");
      values.push_back(event.payload.get<double>());
    }
    return values;
  }
  std::optional<double> recorded_progress() const { return m_state.snapshot().progress; }

 private:
  // Order matters: m_tmpdir is built from this directory's path, so the directory has to be
  // declared first. Destruction runs the other way round, and TMPDIR is put back before the
  // directory goes.
  test::ScratchDir m_dir{"vantel-download"};
  test::ScopedEnv m_tmpdir;
  test::RecordingWindow m_window;
  InstallState m_state;
};

// Serves `total` bytes of 'p' at any path, or an error status with a body.
LoopbackHttpServer::Routes package_routes(size_t total) {
  return [total](httplib::Server& s) {
    s.Get(R"(/.*)", [total](const httplib::Request& req, httplib::Response& res) {
      // The body is longer than nothing on purpose: the download saves an error page like any
      // other reply, and the test compares its 3000 bytes.
      if (req.path == "/missing.dmg") {
        res.status = 404;
        res.set_content(std::string(3000, 'n'), "text/html");
        return;
      }
      if (req.path == "/chunked.dmg") {
        res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
          // The provider is called again with the count of bytes already sent. The first call
          // writes three bytes and the second ends the body, so the reply is valid but carries no
          // Content-Length.
          if (offset == 0) sink.write("abc", 3);
          else sink.done();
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
  // The value is taken once and returned on every call, so the difference between two readings is
  // zero however slow the machine is.
  const platform::Instant frozen = platform::monotonic_now();
  FakeClock clock([frozen] { return frozen; });  // no time passes during the transfer
  DownloadFixture fixture;

  auto outcome = fixture.download(server.url("/mac/Vantel-2.4.1.dmg"));
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error();
  const auto expected_path = fixture.tmpdir() / "Vantel-2.4.1.dmg";
  EXPECT_EQ(*outcome.result, expected_path);
  EXPECT_EQ(file_bytes(expected_path), std::string(total, 'p'));
  EXPECT_EQ(fixture.events(), std::vector<double>{100.0});
  // The dumped text shows that the payload stays a floating-point number; an integer 100 would
  // compare equal as a double but print without the ".0".
  EXPECT_EQ(fixture.window().events().at(0).payload.dump(), "100.0");
  EXPECT_EQ(fixture.recorded_progress(), 100.0);

  // At least one progress line and the closing line are needed, or the loop below would check
  // nothing and the access to the last but one line would be out of range.
  ASSERT_GE(outcome.log.size(), 2u);
  EXPECT_EQ(outcome.log.back(), "下载完成: \"" + expected_path.string() + "\"");
  std::uint64_t sum = 0;
  // The number of chunks depends on how the transfer is split up, so the lines are checked against
  // a running sum instead of a fixed list. The last line is the completion message and is left
  // out.
  for (size_t i = 0; i + 1 < outcome.log.size(); ++i) {
    const std::string& line = outcome.log[i];
    std::uint64_t downloaded = 0, chunk = 0;
    char percent[16] = {};
    // The width 15 leaves room for the terminator in the 16-byte buffer. A count of 3 says only
    // that the numbers were read; the text after them is covered by the full comparison below.
    ASSERT_EQ(std::sscanf(line.c_str(), "已下载: %lu bytes, 当前块大小: %lu bytes, 进度: %15[0-9.]%%", &downloaded, &chunk,
                          percent),
              3)
        << line;
    sum += chunk;
    EXPECT_EQ(downloaded, sum) << line;
    char expected_percent[16];
    // With 300000 bytes in total, a sum of 75000 must print as 25.00.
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
  // The clock is compared in whole milliseconds since the last event. With 199.9 ms per piece, the
  // first piece gives 199 and sends nothing, the second gives 399 and sends 2000 of 6000 bytes;
  // the count then starts again, so the fourth piece is next. The last piece sends 100 whatever
  // the time.
  const Case cases[] = {
      {"no time passes", std::chrono::microseconds(0), {100.0}},
      {"199.9 ms is 199 whole ms", std::chrono::microseconds(199'900),
       {2000.0 / 6000 * 100, 4000.0 / 6000 * 100, 100.0}},
      {"200 ms per piece", std::chrono::microseconds(200'000),
       {1000.0 / 6000 * 100, 2000.0 / 6000 * 100, 3000.0 / 6000 * 100, 4000.0 / 6000 * 100, 5000.0 / 6000 * 100,
        100.0}},
      {"100 ms per piece", std::chrono::microseconds(100'000), {2000.0 / 6000 * 100, 4000.0 / 6000 * 100, 100.0}},
  };
  for (const Case& c : cases) {
    DownloadFixture fixture;
    const auto package = fixture.tmpdir() / "Vantel.dmg";
    // Before the client has created the file its size counts as 0, which keeps the clock at its
    // origin.
    auto file_size = [package] {
      struct stat s;
      return ::stat(package.c_str(), &s) == 0 ? static_cast<size_t>(s.st_size) : size_t{0};
    };
    const platform::Instant origin = std::chrono::steady_clock::now();
    // Time is derived from the file, not from waiting: with 2000 bytes written and a step of 100
    // ms the clock reads origin plus 200 ms. The division drops a partly written piece.
    FakeClock clock([&] { return origin + c.step * static_cast<long>(file_size() / kPiece); });
    LoopbackRawServer server([&](RawConnection& connection) {
      connection.read_request_head();
      connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kPiece * kPieces) + "\r\n\r\n");
      // Holding back the next piece until this one is on disk keeps the pieces from merging in the
      // socket. Merged pieces would give fewer chunks, other clock readings and other events.
      for (size_t piece = 1; piece <= kPieces; ++piece) {
        connection.send(std::string(kPiece, 'a'));
        // Hang guard only: the client writes each piece at once.
        for (int wait = 0; file_size() < piece * kPiece && wait < 30'000; ++wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });

    auto outcome = fixture.download(server.url("/Vantel.dmg"));
    ASSERT_TRUE(outcome.result.has_value()) << "case: " << c.name << ": " << outcome.result.error();
    EXPECT_EQ(outcome.log.size(), kPieces + 1) << "case: " << c.name << ": one line per piece and the end";
    EXPECT_EQ(fixture.events(), c.events) << "case: " << c.name;
    EXPECT_EQ(fixture.recorded_progress(), 100.0) << "case: " << c.name;
  }
}

TEST(DownloadPackage, SavesWhateverTheStatusAndOverwritesEarlierFiles) {
  // A total of 0 gives every ordinary path an empty body with a known length, which is different
  // from a reply without a length.
  LoopbackHttpServer server(package_routes(0));
  DownloadFixture fixture;
  {
    std::ofstream earlier(fixture.tmpdir() / "empty.dmg");
    // The text is longer than the new, empty body, so any of it left in the file would show that
    // the file was not cut to zero first.
    earlier << "an earlier download";
  }

  auto empty = fixture.download(server.url("/dl/empty.dmg"));
  ASSERT_TRUE(empty.result.has_value()) << empty.result.error();
  EXPECT_EQ(file_bytes(*empty.result), "");
  EXPECT_TRUE(fixture.events().empty()) << "length 0 sends no event";
  // Without an event the recorded progress keeps its starting value, even though the download
  // succeeded.
  EXPECT_EQ(fixture.recorded_progress(), 0.0);
  EXPECT_EQ(empty.log, std::vector<std::string>{"下载完成: \"" + (fixture.tmpdir() / "empty.dmg").string() + "\""});

  auto error_page = fixture.download(server.url("/missing.dmg"));
  ASSERT_TRUE(error_page.result.has_value()) << error_page.result.error();
  EXPECT_EQ(file_bytes(*error_page.result), std::string(3000, 'n'));
  ASSERT_FALSE(fixture.events().empty());
  EXPECT_EQ(fixture.events().back(), 100.0);
  EXPECT_EQ(fixture.recorded_progress(), 100.0);
}

TEST(DownloadPackage, SavesASignedAddressWithoutItsQuery) {
  LoopbackHttpServer server(package_routes(10));
  DownloadFixture fixture;
  auto outcome = fixture.download(server.url("/mac/Vantel-2.4.1.dmg?sig=9&exp=1#part"));
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error();
  EXPECT_EQ(*outcome.result, fixture.tmpdir() / "Vantel-2.4.1.dmg");
  EXPECT_EQ(file_bytes(*outcome.result), std::string(10, 'p'));
}

TEST(DownloadPackage, FailsWithTheTextOfEachFault) {
  LoopbackHttpServer server(package_routes(5000));
  // The length promises 1000 bytes, but only 400 arrive before the reset. The file keeps those
  // 400, so a failed download may leave a partial file.
  LoopbackRawServer reset_mid_body([](RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'r'));
    c.reset();
  });
  // An HTTP/1.0 reply without a length ends when the connection closes. The client cannot know the
  // size in advance and refuses it before making a file.
  LoopbackRawServer close_delimited([](RawConnection& c) {
    c.read_request_head();
    c.send("HTTP/1.0 200 OK\r\n\r\nno length");
  });
  test::RefusingPort refusing;
  // Only the last byte sends an event, so an event failure leaves a whole file.
  const platform::Instant frozen = platform::monotonic_now();
  FakeClock clock([frozen] { return frozen; });

  struct Case {
    std::string name;
    std::string url;
    std::function<void(DownloadFixture&)> prepare;
    std::string error_prefix;
    bool exact = false;
    std::optional<std::string> file_left;  // nullopt: no file is made
  };
  // For "/dir/" the file name is empty, so the path to open is the temporary directory itself,
  // hence os error 21. Writes to /dev/full fail with os error 28 although opening it works, which
  // reaches the write step. Texts from the connection layer are compared by prefix only.
  const Case cases[] = {
      {"chunked reply", server.url("/chunked.dmg"), {}, "无法获取文件大小", true, std::nullopt},
      {"close-delimited reply", close_delimited.url("/c.dmg"), {}, "无法获取文件大小", true, std::nullopt},
      {"reset mid-body", reset_mid_body.url("/r.dmg"), {}, "读取流失败: ", false, std::string(400, 'r')},
      {"refused connection", refusing.endpoint() + "/x.dmg", {}, "Couldn't connect to server", false, std::nullopt},
      {"temporary directory missing", server.url("/m.dmg"),
       [](DownloadFixture& f) { std::filesystem::remove_all(f.tmpdir()); },
       "No such file or directory (os error 2)", true, std::nullopt},
      {"address ends with a slash", server.url("/dir/"), {}, "Is a directory (os error 21)", true, std::nullopt},
      {"write fails", server.url("/full.dmg"),
       [](DownloadFixture& f) { std::filesystem::create_symlink("/dev/full", f.tmpdir() / "full.dmg"); },
       "写入文件失败: No space left on device (os error 28)", true, std::nullopt},
      {"event cannot be sent", server.url("/e.dmg"),
       [](DownloadFixture& f) { f.window().fail_emit("window is gone"); }, "事件发送失败: window is gone", true,
       std::string(5000, 'p')},
  };
  for (const Case& c : cases) {
    DownloadFixture fixture;
    // The preparation needs the fixture's directory and window, so it runs after construction and
    // before the download. Most rows have none, and calling an empty function would throw.
    if (c.prepare) c.prepare(fixture);
    auto outcome = fixture.download(c.url);
    ASSERT_FALSE(outcome.result.has_value()) << "case: " << c.name;
    if (c.exact) {
      EXPECT_EQ(outcome.result.error(), c.error_prefix) << "case: " << c.name;
    } else {
      EXPECT_TRUE(outcome.result.error().starts_with(c.error_prefix))
          << "case: " << c.name << ": " << outcome.result.error();
    }
    for (const auto& line : outcome.log) EXPECT_FALSE(line.starts_with("下载完成")) << "case: " << c.name;
    // This holds for the failed event too, where the whole file has arrived: progress is recorded
    // only once its event has gone out.
    EXPECT_EQ(fixture.recorded_progress(), 0.0) << "case: " << c.name << ": no event was sent";

    const auto name = std::filesystem::path(c.url.substr(0, c.url.find('?'))).filename();
    const auto path = fixture.tmpdir() / name;
    // Rows without a file are checked for absence, with two exceptions: an empty name would test
    // the directory itself, and full.dmg is the link made by the preparation, which exists
    // regardless.
    if (c.file_left) {
      EXPECT_EQ(file_bytes(path), *c.file_left) << "case: " << c.name;
    } else if (!name.empty() && name != "full.dmg") {
      EXPECT_FALSE(std::filesystem::exists(path)) << "case: " << c.name;
    }
  }
}

TEST(PackageFileName, IsTheLastPathSegmentWithoutQueryOrFragment) {
  // The query has to go before the last slash is looked for: in "get?file=/a/b.dmg" that slash
  // lies inside the query, and the name would come out as "b.dmg". Percent escapes stay encoded,
  // and a trailing slash gives an empty name.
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

TEST(QuotedPath, EscapesQuotesBackslashesAndControlCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"/tmp/Vantel-2.4.1.dmg", R"("/tmp/Vantel-2.4.1.dmg")"},
      {"/tmp/a \"b\".dmg", R"("/tmp/a \"b\".dmg")"},
      {"/tmp/back\\slash", R"("/tmp/back\\slash")"},
      {"/tmp/tab\there\nnl\rcr", R"("/tmp/tab\there\nnl\rcr")"},
      {"/tmp/bell\x07" "del\x7F", R"("/tmp/bell\u{7}del\u{7f}")"},
      {"/tmp/\xC2\x85" "c1", R"("/tmp/\u{85}c1")"},
      {"/tmp/\xE6\x97\xA5 it's", "\"/tmp/\xE6\x97\xA5 it's\""},
      {"/tmp/bad\xFF", R"("/tmp/bad\xFF")"},
  };
  for (const auto& [path, quoted] : cases) EXPECT_EQ(quoted_path(path), quoted) << "case: " << path;
}

}  // namespace
}  // namespace vantel
