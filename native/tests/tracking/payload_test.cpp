/*
 * Pins down the texts made from a payload and the texts accepted as one. Payloads are built,
 * written as one line of JSON and read back, with the client identifier appearing both as
 * client_id and as source_id. The log line is a separate form with its own escaping, which leaves
 * the remark untouched. The reader tests vary a valid line at each nesting level to show which
 * departures are tolerated and which are refused.
 */
#include "tracking/payload.hpp"

#include <gtest/gtest.h>

namespace vantel::tracking {
namespace {

TEST(PayloadJson, WritesEveryMemberInOrderOnOneLine) {
  struct Case {
    const char* name;
    std::string remark;
    std::string channel;
    std::string expected_json;
  };
  // Ends inside the open remark string, and tail() begins with the quote that closes it, so a row
  // supplies just the escaped remark between them.
  const std::string head =
      R"({"client_id":"cid-1","events":[{"name":"click","params":{"eid":"installer_fail","remark":")";
  // Inserts the channel unescaped, so a row's channel must be text that JSON writes unchanged.
  auto tail = [](const std::string& channel) {
    return R"(","site_version":"installer","source_id":"cid-1","ext2":")" + channel + R"("}}]})";
  };
  // The control character row passes its length, 4, to keep the bytes exact. In the last row the
  // single byte 0xFF becomes the three bytes EF BF BD, the UTF-8 form of U+FFFD.
  const std::vector<Case> cases = {
      {"empty remark and channel", "", "", head + tail("")},
      {"quotes, backslash and line breaks", "say \"hi\"\nnext\r\tend\\", "default",
       head + R"(say \"hi\"\nnext\r\tend\\)" + tail("default")},
      {"other control characters", std::string("a\x01z\x1f", 4), "default",
       head + R"(a\u0001z\u001f)" + tail("default")},
      {"non-ASCII stays raw UTF-8", "下载失败: é 😀 /", "渠道", head + "下载失败: é 😀 /" + tail("渠道")},
      {"bytes that are not UTF-8 become U+FFFD", "bad \xff byte", "default",
       head + "bad \xEF\xBF\xBD byte" + tail("default")},
  };
  for (const auto& c : cases) {
    auto payload = build_payload("cid-1", "installer_fail", c.remark, c.channel);
    auto json = payload_json(payload);
    EXPECT_EQ(json, c.expected_json) << "case: " << c.name;
    // The pending queue stores one payload per line, so a raw line feed would split a payload in
    // two.
    EXPECT_EQ(json.find('\n'), std::string::npos) << "case: " << c.name;
    auto back = read_payload(json);
    ASSERT_TRUE(back.has_value()) << "case: " << c.name << ": " << back.error();
    // The channel is valid UTF-8 in each row and must come back unchanged; a remark with a bad
    // byte comes back with U+FFFD in its place.
    EXPECT_EQ(back->events.at(0).params.ext2, c.channel) << "case: " << c.name;
  }
}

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
  // Leaves out ext2 so that rows can omit it or give it the value null.
  const std::string params_body =
      R"("eid":"installer_start","remark":"r","site_version":"installer","source_id":"cid")";
  // Each extra text brings its own leading comma; three empty ones give the plain valid line.
  auto line = [&](const std::string& params_extra, const std::string& event_extra, const std::string& top_extra) {
    return R"({"client_id":"cid")" + top_extra + R"(,"events":[{"name":"click")" + event_extra + R"(,"params":{)" +
           params_body + R"(,"ext2":"default")" + params_extra + "}}]}";
  };
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  // Unknown members are ignored, but a known member given twice is refused, even when both values
  // are the same, as with client_id. In the array form the values stand in field order without
  // names. White space may follow the value, other text may not.
  const std::vector<Case> cases = {
      {"as written", payload_json(expected), true},
      {"white space around and inside", " \t\r\n" + line("", "", "") + " \n", true},
      {"extra members at every level", line(R"(,"x":[1,{"y":null}])", R"(,"extra":true)", R"(,"more":"m")"), true},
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
      // Equality with the plain payload shows that the extra members leave no trace in what was
      // read.
      EXPECT_EQ(*read, expected) << "case: " << c.name;
    }
  }
}

}  // namespace
}  // namespace vantel::tracking
