/*
 * Pins down the texts a tracking payload turns into and how they are read back: the body that is
 * sent, the queue line with its time of making, and the log line. The tests build a payload, write
 * it and compare the exact text, and two of them also read the text back to show that nothing is
 * lost on the way through the queue. The delivery test covers the step between queue and sending,
 * where the time made becomes a date, an age or nothing. The last test sets how lenient the reader
 * is: unknown members pass, while missing, repeated or mistyped ones do not.
 */
#include "tracking/payload.hpp"

#include <gtest/gtest.h>
#include <tuple>

#include "platform/json_read.hpp"

namespace vantel::tracking {
namespace {

TEST(PayloadJson, WritesEveryMemberInOrderOnOneLine) {
  struct Case {
    const char* name;
    std::string remark;
    std::string channel;
    std::string expected_json;
  };
  // The remark follows the eid and the channel ends up in ext2, so head, escaped remark and tail
  // make up the whole body.
  const std::string head =
      R"({"client_id":"cid-1","events":[{"name":"click","params":{"eid":"installer_fail","remark":")";
  auto tail = [](const std::string& channel) {
    return R"(","site_version":"installer","source_id":"cid-1","ext2":")" + channel + R"("}}]})";
  };
  // The string of control characters is given its length of 10, since a plain literal would end at
  // the NUL. C2 85 is one character in two bytes and becomes one space, while CR and TAB become
  // two.
  const std::vector<Case> cases = {
      {"empty remark and channel", "", "", head + tail("")},
      {"quotes and backslash escaped, line breaks and tabs as spaces", "say \"hi\"\nnext\r\tend\\", "default",
       head + R"(say \"hi\" next  end\\)" + tail("default")},
      {"other control characters as spaces: C0 (NUL too), DEL, C1", std::string("a\x01z\x1f\x7f|\xC2\x85|\0", 10),
       "ch\x1b[0m", head + "a z  | | " + tail("ch [0m")},
      {"non-ASCII stays raw UTF-8", "下载失败: é 😀 /", "渠道", head + "下载失败: é 😀 /" + tail("渠道")},
      {"bytes that are not UTF-8 become U+FFFD", "bad \xff byte", "default",
       head + "bad \xEF\xBF\xBD byte" + tail("default")},
  };
  for (const auto& c : cases) {
    auto payload = build_payload("cid-1", "installer_fail", c.remark, c.channel);
    auto json = payload_json(payload);
    EXPECT_EQ(json, c.expected_json) << "case: " << c.name;
    // The queue holds one payload per line, so a raw line feed here would cut a payload in two.
    EXPECT_EQ(json.find('\n'), std::string::npos) << "case: " << c.name;
    auto back = read_payload(json);
    ASSERT_TRUE(back.has_value()) << "case: " << c.name << ": " << back.error();
    // Compares texts, not payloads: the remark in the built payload can still hold raw controls
    // that the text has replaced by spaces.
    EXPECT_EQ(payload_json(*back), json) << "case: " << c.name;
  }
}

TEST(PayloadJson, WritesTheLaterParametersAfterTheFiveAndTheQueueLineItsTime) {
  auto payload = build_payload("cid-1", "installer_fail", "r", "default");
  auto& params = payload.events[0].params;
  params.error_kind = "network";
  params.progress = "91.25";
  params.duration_s = 12;
  params.app_version = "2.4.1";
  params.attempt = 2;
  params.report_id = "6f1c0d52-5a43-4c1e-9a3e-2b7f0e8d9c41";
  params.session_id = 1'700'000'000;
  params.engagement_time_msec = 1500;
  // Belongs to the queue line alone, so the two texts expected below differ just in their ends.
  payload.made_at_micros = 1'700'000'000'123'456;
  const std::string params_json =
      R"({"eid":"installer_fail","remark":"r","site_version":"installer","source_id":"cid-1","ext2":"default",)"
      R"("error_kind":"network","progress":"91.25","duration_s":12,"app_version":"2.4.1","attempt":2,)"
      R"("report_id":"6f1c0d52-5a43-4c1e-9a3e-2b7f0e8d9c41","session_id":1700000000,"engagement_time_msec":1500})";
  const std::string body = R"({"client_id":"cid-1","events":[{"name":"click","params":)" + params_json + "}]}";
  EXPECT_EQ(payload_json(payload), body) << "the body never carries the queue's own member";
  const std::string line = R"({"client_id":"cid-1","events":[{"name":"click","params":)" + params_json +
                           R"(}],"made_at_micros":1700000000123456})";
  EXPECT_EQ(queue_line_json(payload), line);
  auto back = read_payload(line);
  ASSERT_TRUE(back.has_value()) << back.error();
  // Full equality, so a later parameter that is written but not read back fails here.
  EXPECT_EQ(*back, payload);

  // What an installer of the first version reads of it: its own five, the rest skipped.
  auto value = platform::parse_json_strict(line);
  ASSERT_TRUE(value.has_value());
  auto top = platform::JsonRecord::open(*value, "TrackPayload", {"client_id", "events"});
  ASSERT_TRUE(top.has_value()) << top.error();
  const auto& event = (*value)["events"][0];
  EXPECT_TRUE(platform::JsonRecord::open(event, "TrackEvent", {"name", "params"}).has_value());
  EXPECT_TRUE(platform::JsonRecord::open(event["params"], "TrackEventParams",
                                         {"eid", "remark", "site_version", "source_id", "ext2"})
                  .has_value());
}

// Dated when it was made while Analytics takes the date; older, its age instead.
TEST(PayloadForDelivery, DatesReportsFromAFewSecondsUpTo72Hours) {
  using namespace std::chrono_literals;
  // One reading serves both the time made and the delivery, so the ages of exactly 5 seconds and
  // exactly 72 hours are hit without drift.
  const WallTime now = std::chrono::system_clock::now();
  struct Case {
    const char* name;
    std::optional<std::chrono::seconds> age;  // nullopt: a line of the first version, no time made
    bool dated;
    std::optional<std::int64_t> queued_hours;
  };
  // Both limits belong to the dated range. Past it the age is given in whole hours, rounded down:
  // 72 hours and one second give 72, a week gives 168.
  const std::vector<Case> cases = {
      {"queued by the first version", std::nullopt, false, std::nullopt},
      {"just made", 0s, false, std::nullopt},
      {"a few seconds old", 4s, false, std::nullopt},
      {"old enough to date", 5s, true, std::nullopt},
      {"three days old", 72h, true, std::nullopt},
      {"a second past 72 hours", 72h + 1s, false, 72},
      {"a week old", 24h * 7, false, 168},
      {"made in the future: the clock went back", -1h, false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto payload = build_payload("cid", "installer_start", "", "default");
    const auto made = micros_since_epoch(now - c.age.value_or(0s));
    if (c.age) payload.made_at_micros = made;
    // What a line may say of delivery is never taken from it.
    payload.timestamp_micros = 1;
    // These planted numbers differ from all values expected below, so one carried over from the
    // line shows up.
    payload.events[0].timestamp_micros = 2;
    payload.events[0].params.queued_hours = 3;

    const auto sent = payload_for_delivery(payload, now);
    EXPECT_FALSE(sent.made_at_micros) << "case: " << c.name;
    const std::optional<std::int64_t> expected_time = c.dated ? std::optional(made) : std::nullopt;
    EXPECT_EQ(sent.timestamp_micros, expected_time) << "case: " << c.name;
    // The date stands in two places, on the body and on its event, and both must agree.
    EXPECT_EQ(sent.events[0].timestamp_micros, expected_time) << "case: " << c.name;
    EXPECT_EQ(sent.events[0].params.queued_hours, c.queued_hours) << "case: " << c.name;
    EXPECT_EQ(sent.events[0].params.eid, "installer_start") << "case: " << c.name;
  }
}

// The remark keeps even a line break, while client id and channel are escaped: the CR LF in the
// channel would otherwise start a new log line that reads like an entry of its own.
TEST(PayloadLogLine, WritesTheRemarkAsItIsAndEscapesControlsInOutsideTexts) {
  struct Case {
    const char* name;
    std::string remark;
    std::string client_id;
    std::string channel;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty remark", "", "cid", "ch",
       "[TRACK] payload, eid=installer_cancel, remark=, site_version=installer, source_id=cid, ext2=ch"},
      {"quotes and a line break in the remark", "say \"hi\"\nnext", "cid", "ch",
       "[TRACK] payload, eid=installer_cancel, remark=say \"hi\"\nnext, site_version=installer, source_id=cid, "
       "ext2=ch"},
      {"line feeds and escapes in the client id and the channel", "", "c\nid\x1b[0m", "ch\r\n[RUST] x\x7f",
       "[TRACK] payload, eid=installer_cancel, remark=, site_version=installer, source_id=c\\nid\\u{1b}[0m, "
       "ext2=ch\\r\\n[RUST] x\\u{7f}"},
  };
  for (const auto& c : cases) {
    auto payload = build_payload(c.client_id, "installer_cancel", c.remark, c.channel);
    EXPECT_EQ(payload_log_line(payload.events[0].params), c.expected) << "case: " << c.name;
  }
}

TEST(PayloadRead, AcceptsOnlyWholeWellTypedPayloads) {
  const auto expected = build_payload("cid", "installer_start", "r", "default");
  // Stops before ext2 so that cases can leave that member out or set it to null.
  const std::string params_body =
      R"("eid":"installer_start","remark":"r","site_version":"installer","source_id":"cid")";
  // Puts extra text behind ext2, behind the event's name and behind client_id. A piece that is not
  // empty must bring its own leading comma.
  auto line = [&](const std::string& params_extra, const std::string& event_extra, const std::string& top_extra) {
    return R"({"client_id":"cid")" + top_extra + R"(,"events":[{"name":"click")" + event_extra + R"(,"params":{)" +
           params_body + R"(,"ext2":"default")" + params_extra + "}}]}";
  };
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  // In the array form position stands for name: client id, then events; event name, then params;
  // then the five parameters in the order they are written. A member given twice is refused even
  // when both values are the same, as with the second client_id.
  const std::vector<Case> cases = {
      {"as written", payload_json(expected), true},
      {"white space around and inside", " \t\r\n" + line("", "", "") + " \n", true},
      {"extra members at every level", line(R"(,"x":[1,{"y":null}])", R"(,"extra":true)", R"(,"more":"m")"), true},
      {"the later members of their types",
       line(R"(,"attempt":1,"report_id":"id","queued_hours":2)", R"(,"timestamp_micros":5)", R"(,"made_at_micros":6)"),
       true},
      {"a later member of the wrong type", line(R"(,"attempt":"1")", "", ""), false},
      {"a time made that is not an integer", line("", "", R"(,"made_at_micros":1.5)"), false},
      {"a record as an array of its fields",
       R"(["cid",[["click",["installer_start","r","installer","cid","default"]]]])", true},
      {"member missing", R"({"client_id":"cid","events":[{"name":"click","params":{)" + params_body + "}}]}", false},
      {"member twice at the top", line("", "", R"(,"client_id":"cid")"), false},
      {"member twice in params", line(R"(,"eid":"x")", "", ""), false},
      {"string of the wrong type", R"({"client_id":7,"events":[]})", false},
      {"null instead of a string",
       R"({"client_id":"cid","events":[{"name":"click","params":{)" + params_body + R"(,"ext2":null}}]})", false},
      {"events not an array", R"({"client_id":"cid","events":{}})", false},
      {"params not an object", R"({"client_id":"cid","events":[{"name":"click","params":"p"}]})", false},
      {"trailing text", line("", "", "") + "x", false},
      {"a second value", line("", "", "") + "{}", false},
      {"empty text", "", false},
      {"not JSON", "not json", false},
  };
  for (const auto& c : cases) {
    auto read = read_payload(c.text);
    EXPECT_EQ(read.has_value(), c.readable) << "case: " << c.name;
    if (read && c.readable) {
      // Takes the client id, the event name and the first five parameters. Whole payloads would
      // not compare equal, since one readable case adds later members.
      auto five = [](const TrackPayload& p) {
        const auto& q = p.events.at(0).params;
        return std::tuple(p.client_id, p.events.at(0).name, q.eid, q.remark, q.site_version, q.source_id, q.ext2);
      };
      EXPECT_EQ(five(*read), five(expected)) << "case: " << c.name;
    }
  }
}

}  // namespace
}  // namespace vantel::tracking
