/*
 * Runs the pending queue and track_install_event against a local collector and a state directory
 * made for the test. A report is normally appended to the queue file, then a flush sends the lines
 * oldest first, removes what was delivered and keeps the rest; unreadable lines move to a rejected
 * file. A marker file records what was sent before the queue is rewritten, so a flush that breaks
 * off in between does not send those lines twice. The later tests go through the whole path, with
 * the network down, the directory unwritable or a state file replaced by something else.
 */
#include "tracking/pending_queue.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unique_fd.hpp"
#include "support/analytics_collector.hpp"
#include "support/fake_clock.hpp"
#include "support/files.hpp"
#include "support/macos_sandbox.hpp"
#include "support/mp_rules.hpp"
#include "support/output_capture.hpp"
#include "support/private_tmpfs.hpp"
#include "support/report_bodies.hpp"
#include "support/state_dir_fixture.hpp"
#include "tracking/client_id.hpp"
#include "tracking/queue_line_reader.hpp"
#include "tracking/rejected_lines.hpp"
#include "tracking/track_install_event.hpp"

namespace vantel::tracking {
namespace {

using namespace std::chrono_literals;
using test::AnalyticsCollector;
using test::read_bytes;
using test::StateDirFixture;
using test::write_bytes;

constexpr const char* kMeasurementId = "G-QUEUE00000";
// The offline test searches the captured output for this text, as it must not reach the log.
constexpr const char* kSecret = "Hv8DxCQl0ZhNr2Kx2TmJi9";

// A line with just the first five parameters. It has no report id, session or time, so equal
// arguments give equal text and tests can compare whole lines; the remark tells the lines apart.
std::string line(const std::string& remark, const std::string& client = "cid-q") {
  return payload_json(build_payload(client, "installer_start", remark, "default"));
}

// Bodies whose remark contains "FAIL" get 500, all others 204.
test::StatusRule fail_marked() {
  // Looks through the whole body, so FAIL in any member would trigger it. With kQuickRetry such a
  // line reaches the collector three times before the flush gives up.
  return [](std::size_t, const test::CollectedRequest& request) {
    return request.body.find("FAIL") == std::string::npos ? 204 : 500;
  };
}

std::vector<std::string> repeated(const std::string& text, int times) { return std::vector<std::string>(times, text); }

template <class... Parts>
std::vector<std::string> concat(Parts&&... parts) {
  // The fold below appends the parts from left to right, which matters because the results are
  // compared as the order of sending.
  std::vector<std::string> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

// Delivery as usual, with 1 ms pauses.
constexpr platform::RetryPolicy kQuickRetry{
    .attempts = 3, .first_pause = std::chrono::milliseconds(1), .growth = platform::PauseGrowth::Linear};

// The value tells whether every line this flush read is done with; a line that could not be
// delivered gives false, not an error. Errors stand for trouble with the files, such as a full
// disk.
Result<bool> flush_against(const AnalyticsCollector& collector, const std::filesystem::path& state_dir) {
  platform::HttpClient client;
  return flush_pending_events(client, state_dir, collect_address(collector.endpoint(), kMeasurementId, kSecret),
                              kQuickRetry, kDeliveryLimits, *platform::real_clock());
}

// Leaves clock and session at their defaults; tests that need a certain time or session set them
// on the result.
TrackingSettings settings_for(const std::string& endpoint, const std::filesystem::path& state_dir) {
  return TrackingSettings{.collect_endpoint = endpoint,
                          .measurement_id = kMeasurementId,
                          .api_secret = kSecret,
                          .retry = kQuickRetry,
                          .state_dir = state_dir};
}

TEST(FlushPendingEvents, SendsReadableLinesAndKeepsTheRestByteForByte) {
  // The flush sends what it understood of a line but keeps the line itself as it was read. Hence
  // the first text goes out without x and more, while the second stays in the file with its y.
  const std::string with_extras_ok =
      R"({"client_id":"cid-q","x":1,"events":[{"name":"click","params":{"eid":"installer_start","remark":"ok-extra",)"
      R"("site_version":"installer","source_id":"cid-q","ext2":"default","more":[true]}}]})";
  const std::string with_extras_fail =
      R"({"client_id":"cid-q","events":[{"name":"click","y":{},"params":{"eid":"installer_start","remark":"FAIL-extra",)"
      R"("site_version":"installer","source_id":"cid-q","ext2":"default"}}]})";
  // The payload behind the stray byte is sound, which shows that the line is judged as a whole and
  // not searched for something readable.
  const std::string not_utf8_payload = "\xff" + line("inside-bad-bytes");

  // The remark alone fills the limit, so the JSON around it pushes the line over. The rejected
  // file then holds the first kMaxQueueLine bytes and a line feed.
  const std::string too_long = line(std::string(kMaxQueueLine, 'L'));
  std::string over_cap;
  for (int i = 0; i < 1003; ++i) over_cap += line("FAIL-" + std::to_string(i)) + "\n";
  std::string newest_thousand;
  for (int i = 3; i < 1003; ++i) newest_thousand += line("FAIL-" + std::to_string(i)) + "\n";

  struct Case {
    const char* name;
    std::optional<std::string> initial;  // nullopt: no queue file
    // The expected result of the flush, which is also true when there was no file to begin with.
    bool empty_after;
    std::optional<std::string> file_after;                // nullopt: removed
    std::vector<std::string> sent;                        // bodies in order, retries included
    std::optional<std::string> set_aside = std::nullopt;  // the rejected file afterwards
  };
  // Three equal bodies in a row are the attempts for one failing line. The blank line cases
  // include U+3000, the ideographic space, so blank means more than ASCII white space.
  const std::vector<Case> cases = {
      {"no queue file", std::nullopt, true, std::nullopt, {}},
      {"empty queue file", "", true, std::nullopt, {}},
      {"every line goes, oldest first",
       line("a") + "\n" + line("b") + "\n",
       true,
       std::nullopt,
       {line("a"), line("b")}},
      {"last line without a line feed", line("a") + "\n" + line("b"), true, std::nullopt, {line("a"), line("b")}},
      {"CR LF endings; the rewrite uses LF", line("a") + "\r\n" + line("FAIL-1") + "\r\n", false, line("FAIL-1") + "\n",
       concat(std::vector{line("a")}, repeated(line("FAIL-1"), 3))},
      {"blank lines vanish", "\n  \n" + line("FAIL-2") + "\n\t\r\n\u3000\n", false, line("FAIL-2") + "\n",
       repeated(line("FAIL-2"), 3)},
      {"only blank lines", " \n\r\n\n", true, std::nullopt, {}},
      {"non-JSON and non-UTF-8 lines are set aside while the others go",
       "not json\n" + line("a") + "\n" + not_utf8_payload + "\n" + line("b") + "\n",
       true,
       std::nullopt,
       {line("a"), line("b")},
       "not json\n" + not_utf8_payload + "\n"},
      {"a line longer than 64 KiB is set aside, cut to 64 KiB",
       line("a") + "\n" + too_long + "\n",
       true,
       std::nullopt,
       {line("a")},
       too_long.substr(0, kMaxQueueLine) + "\n"},
      {"the first line that fails stops the flush and keeps the order", line("FAIL-x") + "\n" + line("b") + "\n", false,
       line("FAIL-x") + "\n" + line("b") + "\n", repeated(line("FAIL-x"), 3)},
      {"over 1000 lines the oldest are dropped before anything is sent", over_cap, false, newest_thousand,
       repeated(line("FAIL-3"), 3)},
      {"extra members are not sent", with_extras_ok + "\n", true, std::nullopt, {line("ok-extra")}},
      {"a failed line with extra members stays as it was", with_extras_fail + "\n", false, with_extras_fail + "\n",
       repeated(line("FAIL-extra"), 3)},
  };
  for (const auto& c : cases) {
    StateDirFixture state;
    const auto queue = pending_events_path(state.installer_dir());
    // The name is spelled out because a queue left by an earlier installer has to be found under
    // the same one.
    ASSERT_EQ(queue, state.installer_dir() / "pending_events.jsonl") << "case: " << c.name;
    if (c.initial) write_bytes(queue, *c.initial);
    AnalyticsCollector collector(fail_marked());

    test::OutputCapture capture;
    auto flushed = flush_against(collector, state.installer_dir());
    capture.finish();

    // A delivery that failed still gives a value here; only the bool changes.
    ASSERT_TRUE(flushed.has_value()) << "case: " << c.name << ": " << flushed.error();
    EXPECT_EQ(*flushed, c.empty_after) << "case: " << c.name;
    EXPECT_EQ(read_bytes(queue), c.file_after) << "case: " << c.name;
    EXPECT_EQ(collector.bodies(), c.sent) << "case: " << c.name;
    EXPECT_EQ(read_bytes(rejected_events_path(state.installer_dir())), c.set_aside) << "case: " << c.name;
  }
}

// Of 1021 lines just one is dropped, so the 20 unreadable ones do not count towards the limit of
// 1000 events.
TEST(FlushPendingEvents, DroppingTheOldestIsLoggedAndTheRejectedFileStaysBounded) {
  StateDirFixture state;
  std::string queue;
  for (int i = 0; i < 1001; ++i) queue += line("FAIL-" + std::to_string(i)) + "\n";
  // Twenty lines of 60 KiB that are not payloads: more than the rejected file keeps.
  for (int i = 0; i < 20; ++i) queue += std::to_string(i) + std::string(60 * 1024, '#') + "\n";
  write_bytes(pending_events_path(state.installer_dir()), queue);
  AnalyticsCollector collector(fail_marked());

  test::OutputCapture capture;
  auto flushed = flush_against(collector, state.installer_dir());
  const auto output = capture.finish();

  ASSERT_TRUE(flushed.has_value()) << flushed.error();
  EXPECT_FALSE(*flushed);
  EXPECT_NE(output.find("[TRACK] pending queue over 1000 events, dropped the oldest 1\n"), std::string::npos) << output;
  const auto rejected = read_bytes(rejected_events_path(state.installer_dir())).value_or("");
  // Entries 3 to 19 take 1,044,524 bytes with their numbers and line feeds, which is under
  // 1,048,576; entry 2 would bring the total to 1,105,966. At 60 KiB each they also stay below the
  // length at which a line is cut.
  EXPECT_LE(rejected.size(), kMaxRejectedBytes);
  EXPECT_TRUE(rejected.ends_with("19" + std::string(60 * 1024, '#') + "\n")) << "the newest entries are kept";
  // 17 entries fit in 1 MiB: the oldest kept is number 3, whole.
  EXPECT_TRUE(rejected.starts_with("3" + std::string(60 * 1024, '#') + "\n")) << "whole entries only";
}

TEST(FlushPendingEvents, KeepsLinesAppendedWhileItSendsAndSpeaksOnlyOfItsOwn) {
  StateDirFixture state;
  write_bytes(pending_events_path(state.installer_dir()), line("a") + "\n");
  AnalyticsCollector collector;
  const auto late = build_payload("cid-q", "installer_cancel", "late", "default");
  bool appended = false;
  // Runs in the collector while the flush is still sending, so another report must be able to
  // reach the queue during a delivery. The flag keeps later requests from appending a second copy.
  collector.set_on_request([&](const test::CollectedRequest&) {
    if (!appended) appended = persist_pending(state.installer_dir(), late).has_value();
  });

  test::OutputCapture capture;
  auto flushed = flush_against(collector, state.installer_dir());
  capture.finish();

  ASSERT_TRUE(appended);
  ASSERT_TRUE(flushed.has_value()) << flushed.error();
  // True although the file is not empty: the late line came after the flush had read the queue, so
  // it neither goes out nor counts.
  EXPECT_TRUE(*flushed) << "every line this flush read was sent";
  EXPECT_EQ(read_bytes(pending_events_path(state.installer_dir())), payload_json(late) + "\n");
  EXPECT_EQ(collector.bodies(), std::vector{line("a")});
}

// Fills the file system of `dir` but for one page, so that the first new page
// written there after the next one fails with ENOSPC. Returns the filler.
std::filesystem::path fill_all_but_one_page(const std::filesystem::path& dir) {
  const auto filler = dir / "filler";
  platform::UniqueFd fd(::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const std::string page(4096, 'f');
  // Counts whole pages only. The loop ends at the first write that fails or comes up short, and
  // cutting the file to one page less than the count frees that page again. At least one page must
  // have been written, or the new length would be negative.
  off_t size = 0;
  while (::write(fd.get(), page.data(), page.size()) == static_cast<ssize_t>(page.size())) size += 4096;
  EXPECT_EQ(::ftruncate(fd.get(), size - 4096), 0);
  return filler;
}

TEST(FlushPendingEvents, LinesSentButNotTakenOutAreNeverSentAgain) {
  StateDirFixture state;
  // The directory has to exist before a file system can be mounted on it, and the queue is written
  // after the mount because the mount hides what was there before.
  std::filesystem::create_directories(state.installer_dir());
  auto disk = test::PrivateTmpfs::mount(state.installer_dir(), 256 * 1024);
  if (!disk) GTEST_SKIP() << "needs root for a private tmpfs: " << disk.error();
  write_bytes(pending_events_path(state.installer_dir()), line("a") + "\n" + line("b") + "\n" + line("FAIL-c") + "\n");
  AnalyticsCollector collector(fail_marked());
  // Held in an optional so that it can be ended early. The comma expressions in the assertions
  // below do that just when they fail, which lets the message reach the real output.
  std::optional<test::OutputCapture> capture(std::in_place);

  // The marker takes the last page; the rewrite that keeps the undelivered
  // line then meets a full disk.
  const auto filler = fill_all_but_one_page(state.installer_dir());
  auto first = flush_against(collector, state.installer_dir());
  ASSERT_FALSE(first.has_value()) << (capture.reset(), "the rewrite did not fail");
  EXPECT_EQ(first.error(), "No space left on device (os error 28)");
  // Five requests: a and b once each, and three attempts for FAIL-c. The lines a and b are
  // delivered but still in the queue file, and the marker is what remembers them.
  EXPECT_EQ(collector.bodies(), concat(std::vector{line("a"), line("b")}, repeated(line("FAIL-c"), 3)));

  // Still full: the sent lines cannot go, so nothing is sent.
  auto second = flush_against(collector, state.installer_dir());
  ASSERT_FALSE(second.has_value()) << (capture.reset(), "the marker was applied");
  // Still the five from before: the flush must take the marked lines out before it sends, and
  // stops when it cannot.
  EXPECT_EQ(collector.bodies().size(), 5u);

  std::filesystem::remove(filler);
  // With an empty list of statuses the collector now accepts everything, FAIL-c included.
  collector.set_rule(test::statuses_in_order({}));
  auto third = flush_against(collector, state.installer_dir());
  capture.reset();
  ASSERT_TRUE(third.has_value()) << third.error();
  EXPECT_TRUE(*third);
  // FAIL-c comes a fourth time and is accepted, while a and b do not appear again.
  EXPECT_EQ(collector.bodies(), concat(std::vector{line("a"), line("b")}, repeated(line("FAIL-c"), 4)));
  EXPECT_EQ(read_bytes(pending_events_path(state.installer_dir())), std::nullopt);
  EXPECT_EQ(read_bytes(state.installer_dir() / "pending_events.sent"), std::nullopt);
}

TEST(FlushPendingEvents, MarkerLeftByAFlushCutShortTakesTheSentLinesOutFirst) {
  StateDirFixture state;
  const std::string a = line("a") + "\n";
  // What a flush killed after sending the first line leaves behind: its marker.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // This is 64-bit FNV-1a over the sent bytes, line feed included. The bytes are read as unsigned,
  // since a negative char would be widened with ones and give another hash.
  for (unsigned char byte : a) hash = (hash ^ byte) * 0x100000001b3ULL;
  // The text takes two numbers of 16 hex digits, a space, a line feed and the closing NUL, 35
  // bytes in all.
  char marker[40];
  std::snprintf(marker, sizeof marker, "%016llx %016llx\n", static_cast<unsigned long long>(a.size()),
                static_cast<unsigned long long>(hash));
  struct Case {
    const char* name;
    std::string marker;
    std::vector<std::string> sent;
  };
  // A marker counts only if its length and hash fit the start of the queue. The stale one claims
  // 16 bytes with a hash that does not fit, so both lines are sent as if there were no marker.
  const std::vector<Case> cases = {
      {"a marker that matches", marker, {line("b")}},
      {"a stale marker", "0000000000000010 0123456789abcdef\n", {line("a"), line("b")}},
      {"a damaged marker", "garbage", {line("a"), line("b")}},
  };
  for (const auto& c : cases) {
    // The cases share one directory, so each writes both files anew before its flush.
    write_bytes(pending_events_path(state.installer_dir()), a + line("b") + "\n");
    write_bytes(state.installer_dir() / "pending_events.sent", c.marker);
    AnalyticsCollector collector;
    test::OutputCapture capture;
    auto flushed = flush_against(collector, state.installer_dir());
    capture.finish();
    ASSERT_TRUE(flushed.has_value()) << "case: " << c.name << ": " << flushed.error();
    EXPECT_TRUE(*flushed) << "case: " << c.name;
    EXPECT_EQ(collector.bodies(), c.sent) << "case: " << c.name;
    // The marker is gone in all three cases; one left behind could be held against a later queue.
    EXPECT_EQ(read_bytes(state.installer_dir() / "pending_events.sent"), std::nullopt) << "case: " << c.name;
  }
}

TEST(FlushPendingEvents, ReadOnlyQueueDirectorySendsEachReportOnceAndTheBacklogWhenWritableAgain) {
  StateDirFixture state;
  const std::string earlier = line("earlier");
  write_bytes(pending_events_path(state.installer_dir()), earlier + "\n");
  // Made after the backlog is written, since nothing can be added to the directory from here on.
  auto read_only = test::ReadOnlyBind::make(state.installer_dir());
  if (!read_only) GTEST_SKIP() << "needs root for a read-only bind mount: " << read_only.error();
  AnalyticsCollector collector;
  test::OutputCapture capture;

  // Neither run can append to the queue or take lines out of it. Sending the backlog would
  // therefore repeat it with every run, so each run sends just its own report.
  for (const char* remark : {"run-1", "run-2"}) {
    auto result = track_install_event(settings_for(collector.endpoint(), state.installer_dir()), "installer_start",
                                      remark, "default");
    EXPECT_TRUE(result.has_value()) << remark << ": " << result.error();
  }
  EXPECT_EQ(
      test::first_version_forms(collector.bodies()),
      (std::vector{line("run-1", client_id(state.installer_dir())), line("run-2", client_id(state.installer_dir()))}))
      << "each report went directly, the backlog stayed";
  EXPECT_EQ(read_bytes(pending_events_path(state.installer_dir())), earlier + "\n");

  // Makes the directory writable again, and the next run goes through the queue as usual.
  read_only->reset();
  auto result = track_install_event(settings_for(collector.endpoint(), state.installer_dir()), "installer_start",
                                    "run-3", "default");
  capture.finish();
  EXPECT_TRUE(result.has_value()) << result.error();
  // The backlog goes before run-3, which was queued behind it. The client id is asked for again
  // here, so it must be the same as it was while the directory was read-only.
  EXPECT_EQ(
      test::first_version_forms(collector.bodies()),
      (std::vector{line("run-1", client_id(state.installer_dir())), line("run-2", client_id(state.installer_dir())),
                   earlier, line("run-3", client_id(state.installer_dir()))}));
  EXPECT_EQ(read_bytes(pending_events_path(state.installer_dir())), std::nullopt);
}

TEST(PersistPending, AppendsOneLineAndFailsWithTheSystemErrorWhenTheDirectoryCannotBeMade) {
  StateDirFixture state;
  const auto first = build_payload("cid-q", "installer_start", "one", "default");
  // The line break in the remark must not split the entry, or the queue would hold two broken
  // lines.
  const auto second = build_payload("cid-q", "installer_fail", "two\nlines", "default");
  ASSERT_TRUE(persist_pending(state.installer_dir(), first));
  ASSERT_TRUE(persist_pending(state.installer_dir(), second));
  EXPECT_EQ(read_bytes(pending_events_path(state.installer_dir())),
            payload_json(first) + "\n" + payload_json(second) + "\n");

  write_bytes(state.base() / "file", "x");
  // With a plain file where a parent directory should be, creating the directory fails even for
  // root, whom permission bits would not stop.
  state.place_under(state.base() / "file");
  auto refused = persist_pending(state.installer_dir(), first);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
}

TEST(TrackInstallEvent, FirstReportOnlineQueuesSendsAndRemovesTheFile) {
  StateDirFixture state;
  const auto queue = pending_events_path(state.installer_dir());
  AnalyticsCollector collector;
  std::optional<std::string> queue_while_sending;
  // Reads the queue in the middle of the delivery, the one moment at which the report can be seen
  // there, as the file is gone afterwards.
  collector.set_on_request([&](const test::CollectedRequest&) { queue_while_sending = read_bytes(queue); });

  test::OutputCapture capture;
  auto result =
      track_install_event(settings_for(collector.endpoint(), state.installer_dir()), "installer_start", "", "default");
  const auto output = capture.finish();

  ASSERT_TRUE(result.has_value()) << result.error();
  const std::string own = line("", client_id(state.installer_dir()));
  ASSERT_TRUE(queue_while_sending.has_value()) << "the payload passes through the queue";
  ASSERT_TRUE(queue_while_sending->ends_with("\n"));
  EXPECT_EQ(test::split_lines(*queue_while_sending).size(), 1u);
  // The comparison uses the first-version form because the report id, the session and the time
  // made differ from run to run; the rule check after it covers the full line.
  EXPECT_EQ(test::first_version_form(*queue_while_sending), own);
  EXPECT_TRUE(test::meets_mp_rules(test::split_lines(*queue_while_sending).at(0),
                                   {.form = test::MpForm::Queued, .realtime = true}));
  // An emptied queue is removed, not left as a file of zero bytes.
  EXPECT_EQ(read_bytes(queue), std::nullopt);
  EXPECT_EQ(test::first_version_forms(collector.bodies()), std::vector{own});
  EXPECT_TRUE(test::meets_mp_rules(collector.bodies().at(0), {.realtime = true}));
  // Compares the whole output, so an extra line in a normal run fails the test as well.
  EXPECT_EQ(
      test::split_lines(output),
      (std::vector<std::string>{"[TRACK] payload, eid=installer_start, remark=, site_version=installer, source_id=" +
                                    client_id(state.installer_dir()) + ", ext2=default",
                                "[TRACK] send success, status=204 No Content"}));
}

// A report made offline is sent first by a later run: with the id it was
// queued with and the session of the run that made it, dated when it was made
// while Analytics still takes that date, else undated with its age.
TEST(TrackInstallEvent, OfflineReportStaysQueuedAndALaterRunSendsItFirstDatedWhenItWasMade) {
  struct Case {
    const char* name;
    std::chrono::seconds later;  // the second run's calendar time after the first's
    bool dated;
    std::optional<std::int64_t> queued_hours;
  };
  // The real clock keeps running between the two runs, so the cases stay clear of the limits: one
  // minute inside 72 hours, and ten minutes past the 73rd hour, which still gives 73.
  const std::vector<Case> cases = {
      {"a moment later: as good as new", 0s, false, std::nullopt},
      {"two hours later", 2h, true, std::nullopt},
      {"just within 72 hours", 72h - 1min, true, std::nullopt},
      {"past 72 hours", 73h + 10min, false, 73},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StateDirFixture state;
    const auto queue = pending_events_path(state.installer_dir());
    std::string offline_output;
    // The endpoint is filled in later, because the refusing port exists only inside the block
    // below.
    auto first_run = settings_for("", state.installer_dir());
    // The two runs get session ids ending in 1 and 2, so a body shows which run made it.
    first_run.session = std::make_shared<ReportSession>(1'700'000'001, std::chrono::steady_clock::now());
    // Together with made_until this encloses the run, as the exact time that goes into the line
    // cannot be known beforehand.
    const auto made_from = micros_since_epoch(std::chrono::system_clock::now());
    {
      test::RefusingPort offline;
      first_run.collect_endpoint = offline.endpoint();
      test::OutputCapture capture;
      auto result = track_install_event(first_run, "installer_fail", "no \"network\"", "c1");
      offline_output = capture.finish();
      // The caller gets an error although the report is kept: it says that the queue was not
      // emptied, not that the report is lost.
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), "track_install_event pending not fully flushed");
    }
    const auto made_until = micros_since_epoch(std::chrono::system_clock::now());
    const std::string old_line =
        payload_json(build_payload(client_id(state.installer_dir()), "installer_fail", "no \"network\"", "c1"));
    const auto queued = read_bytes(queue);
    ASSERT_TRUE(queued && queued->ends_with("\n"));
    EXPECT_EQ(test::first_version_form(*queued), old_line);
    EXPECT_TRUE(test::meets_mp_rules(*queued, {.form = test::MpForm::Queued, .realtime = true}));
    EXPECT_EQ(offline_output.find(kSecret), std::string::npos) << offline_output;
    // From here on this name hides the helper line(), so expected texts in this loop are put
    // together with build_payload.
    auto line = read_payload(*queued);
    ASSERT_TRUE(line.has_value()) << line.error();
    ASSERT_TRUE(line->made_at_micros.has_value());
    EXPECT_GE(*line->made_at_micros, made_from);
    EXPECT_LE(*line->made_at_micros, made_until);

    AnalyticsCollector online;
    // Starts from real time and is then moved on, so the second run sees the first run's report at
    // the age the case asks for without any waiting.
    auto clock = std::make_shared<test::FakeClock>(test::FakeClock::RealTime{});
    clock->advance(c.later);
    auto second_run = settings_for(online.endpoint(), state.installer_dir());
    second_run.clock = clock;
    // The session starts on the fake clock too; a start taken from the real one would be out of
    // step with it after the advance.
    second_run.session = std::make_shared<ReportSession>(1'700'000'002, clock->now());
    test::OutputCapture capture;
    auto result = track_install_event(second_run, "installer_start", "back", "c1");
    capture.finish();
    ASSERT_TRUE(result.has_value()) << result.error();
    const std::string new_line =
        payload_json(build_payload(client_id(state.installer_dir()), "installer_start", "back", "c1"));
    const auto bodies = online.bodies();
    // The order is part of the check: the new report is queued behind the old one and sent after
    // it.
    EXPECT_EQ(test::first_version_forms(bodies), (std::vector{old_line, new_line}));
    EXPECT_EQ(read_bytes(queue), std::nullopt);

    // The rules judge dates against a present time, which has to be the fake one; by the real
    // clock the later cases would be dated wrongly.
    const auto now = clock->wall_now();
    for (const auto& body : bodies) EXPECT_TRUE(test::meets_mp_rules(body, {.realtime = true, .now = now}));
    const auto sent_old = nlohmann::json::parse(bodies.at(0));
    const auto& params = sent_old["events"][0]["params"];
    EXPECT_EQ(params["report_id"], *line->events[0].params.report_id) << "the id it was queued with";
    EXPECT_EQ(params["session_id"], 1'700'000'001) << "the session of the run that made it";
    EXPECT_FALSE(sent_old.contains("made_at_micros")) << "the queue's own member stays home";
    if (c.dated) {
      ASSERT_TRUE(sent_old.contains("timestamp_micros"));
      // The date is the time stored in the line, carried over exactly; the next check ties that
      // stored time to the real moment of the first run.
      EXPECT_EQ(sent_old["timestamp_micros"], *line->made_at_micros);
      EXPECT_LE(std::abs(sent_old["timestamp_micros"].get<std::int64_t>() - made_from), 1'000'000)
          << "within a second of when the first run made it";
      EXPECT_EQ(sent_old["events"][0]["timestamp_micros"], *line->made_at_micros) << "the event's own too";
    } else {
      EXPECT_FALSE(sent_old.contains("timestamp_micros"));
      EXPECT_FALSE(sent_old["events"][0].contains("timestamp_micros"));
    }
    if (c.queued_hours) {
      EXPECT_EQ(params["queued_hours"], *c.queued_hours);
    } else {
      EXPECT_FALSE(params.contains("queued_hours"));
    }
    const auto sent_new = nlohmann::json::parse(bodies.at(1));
    EXPECT_EQ(sent_new["events"][0]["params"]["session_id"], 1'700'000'002);
    // Report ids belong to single reports, so the second one must not take over the id of the
    // queued one.
    EXPECT_NE(sent_new["events"][0]["params"]["report_id"], params["report_id"]);
    EXPECT_FALSE(sent_new.contains("timestamp_micros")) << "a fresh report goes undated";
  }
}

// The single request is the run's own report. The bad line is neither sent nor kept in the queue,
// so the run ends with an empty queue and without an error.
TEST(TrackInstallEvent, UnreadableQueuedLineIsSetAsideAndNoLongerHoldsReportsBack) {
  StateDirFixture state;
  write_bytes(pending_events_path(state.installer_dir()), "not json\n");
  AnalyticsCollector collector;
  test::OutputCapture capture;
  auto result = track_install_event(settings_for(collector.endpoint(), state.installer_dir()), "installer_success", "r",
                                    "default");
  capture.finish();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(collector.bodies().size(), 1u);
  EXPECT_EQ(read_bytes(pending_events_path(state.installer_dir())), std::nullopt);
  EXPECT_EQ(read_bytes(rejected_events_path(state.installer_dir())), "not json\n");
}

TEST(TrackInstallEvent, UnwritableDirectorySendsDirectlyAndQueuesNothing) {
  struct Case {
    const char* name;
    bool collector_healthy;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"collector answers", true, std::nullopt},
      {"collector fails", false, "track_install_event failed after retries"},
  };
  for (const auto& c : cases) {
    StateDirFixture state;
    // A plain file in place of the parent directory makes the state directory impossible to
    // create, so neither queue nor client id can be stored.
    write_bytes(state.base() / "file", "x");
    state.place_under(state.base() / "file");
    // The list of statuses is empty, so the second argument answers all requests.
    AnalyticsCollector collector(test::statuses_in_order({}, c.collector_healthy ? 204 : 503));

    test::OutputCapture capture;
    auto result = track_install_event(settings_for(collector.endpoint(), state.installer_dir()), "installer_cancel",
                                      "r", "default");
    capture.finish();

    // Turns the result into an optional error text, so that one comparison covers success, where
    // the text is absent, and failure.
    EXPECT_EQ(result ? std::nullopt : std::optional(result.error()), c.error) << "case: " << c.name;
    // One request when it is accepted, or the three attempts of kQuickRetry when it is not.
    EXPECT_EQ(collector.bodies().size(), c.collector_healthy ? 1u : 3u) << "case: " << c.name;
  }
}

// Every file of the state directory that is not a regular file, whatever put
// it there, is set aside with one log line: nothing is written through a
// link, nothing waits on a FIFO, and the report goes on.
TEST(TrackInstallEvent, StateFileThatIsNotARegularFileIsSetAsideAndReportsGoOn) {
  enum class Kind { SymbolicLink, Directory, Fifo };
  // The texts are the beginnings of the expected log lines. For a directory the new name follows,
  // and it is read from the log further down.
  const std::pair<Kind, std::string> kinds[] = {
      {Kind::SymbolicLink, "a symbolic link, removed"},
      {Kind::Directory, "a directory, moved aside to "},
      {Kind::Fifo, "a FIFO, removed"},
  };
  // Seven names with three kinds each give 21 runs, each with its own state directory.
  const char* const names[] = {
      "pending_events.jsonl", "pending_events.jsonl.tmp", "pending_events.sent", "pending_events.rejected",
      "pending_events.lock",  "pending_flush.lock",       "ga_client_id"};
  for (const char* name : names) {
    for (const auto& [kind, found] : kinds) {
      const std::string label = std::string(name) + " as " + found;
      StateDirFixture state;
      const auto dir = state.installer_dir();
      const auto outside = state.base() / "outside";
      // The target of the link. Its content is compared after the run, which would reveal a write
      // that went through the link.
      write_bytes(outside, "outside\n");
      const bool is_queue = std::string(name) == "pending_events.jsonl";
      // A line that is set aside, so that the rejected file and the rewrite are used too.
      if (!is_queue) write_bytes(pending_events_path(dir), "not json\n" + line("a") + "\n");
      // When the queue itself is the file under test nothing has been written yet, so the
      // directory may not exist.
      std::filesystem::create_directories(dir);
      if (kind == Kind::SymbolicLink) std::filesystem::create_symlink(outside, dir / name);
      // The entry inside makes the directory non-empty, so a simple removal would fail, and it
      // later proves that the content moved along.
      if (kind == Kind::Directory) std::filesystem::create_directories(dir / name / "inside");
      if (kind == Kind::Fifo) {
        ASSERT_EQ(::mkfifo((dir / name).c_str(), 0666), 0) << label;
      }
      AnalyticsCollector collector;

      test::OutputCapture capture;
      auto result = track_install_event(settings_for(collector.endpoint(), dir), "installer_start", "own", "default");
      const auto lines = test::split_lines(capture.finish());

      EXPECT_TRUE(result.has_value()) << label << ": " << (result ? "" : result.error());
      const std::string own = line("own", client_id(dir));
      // With the queue file replaced there is no earlier line to send, so the run's own report is
      // the only one.
      const std::vector<std::string> sent = is_queue ? std::vector{own} : std::vector{line("a"), own};
      EXPECT_EQ(test::first_version_forms(collector.bodies()), sent) << label;
      EXPECT_EQ(read_bytes(outside), "outside\n") << label;
      std::vector<std::string> said;
      for (const auto& l : lines)
        if (l.starts_with("[TRACK] " + std::string(name) + " is ")) said.push_back(l);
      // Exactly one line, even for files that a run uses more than once.
      ASSERT_EQ(said.size(), 1u) << label;
      EXPECT_TRUE(said[0].starts_with("[TRACK] " + std::string(name) + " is " + found)) << label << ": " << said[0];
      if (kind == Kind::Directory) {
        // The new name is the last word of the log line and is relative to the state directory.
        const auto aside = said[0].substr(said[0].rfind(' ') + 1);
        EXPECT_TRUE(std::filesystem::exists(dir / aside / "inside")) << label << ": " << aside;
      }
      if (!is_queue) {
        EXPECT_EQ(read_bytes(rejected_events_path(dir)), "not json\n") << label;
      }
    }
  }
}

}  // namespace
}  // namespace vantel::tracking
