/*
 * Checks the text rules at the border between page and shell, all through plain function calls
 * with no window. Incoming messages go through parse_page_call, addresses through is_app_origin or
 * opener_address_allowed, and event names through valid_event_name. The answers travel back as
 * JavaScript built by settle_script and event_script. Most tests walk a table and name the failing
 * case in the message.
 */
#include "shell/page_protocol.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace vantel::shell {
namespace {

TEST(PageCallParse, AcceptsTheEnvelopeAndRejectsMalformedMessages) {
  struct Case {
    const char* name;
    std::string message;
    std::optional<PageCall> expected;  // nullopt: an error
  };
  // Missing and null params both become an empty object, while an array is kept as it is. The id
  // must be a non-negative whole number, because settle_script writes it into the script as a bare
  // number.
  const Case cases[] = {
      {"full envelope", R"({"id":7,"method":"get_channel_info","params":{"a":1}})",
       PageCall{7, "get_channel_info", {{"a", 1}}}},
      {"no params", R"({"id":1,"method":"download_app"})", PageCall{1, "download_app", nlohmann::json::object()}},
      {"null params", R"({"id":1,"method":"x","params":null})", PageCall{1, "x", nlohmann::json::object()}},
      {"array params", R"({"id":2,"method":"x","params":[1,2]})", PageCall{2, "x", {1, 2}}},
      {"extra members", R"({"id":3,"method":"x","params":{},"other":true})",
       PageCall{3, "x", nlohmann::json::object()}},
      {"not JSON", "invoke(x)", std::nullopt},
      {"not an object", R"([1,"x",{}])", std::nullopt},
      {"missing id", R"({"method":"x"})", std::nullopt},
      {"negative id", R"({"id":-1,"method":"x"})", std::nullopt},
      {"fractional id", R"({"id":1.5,"method":"x"})", std::nullopt},
      {"string id", R"({"id":"1","method":"x"})", std::nullopt},
      {"id as code", R"({"id":"1);alert(1","method":"x"})", std::nullopt},
      {"missing method", R"({"id":1})", std::nullopt},
      {"empty method", R"({"id":1,"method":""})", std::nullopt},
      {"method not text", R"({"id":1,"method":5})", std::nullopt},
      {"trailing text", R"({"id":1,"method":"x"} x)", std::nullopt},
  };
  for (const auto& c : cases) {
    auto call = parse_page_call(c.message);
    // This has to be an ASSERT: the lines below dereference both optionals, so the two must agree
    // on holding a value.
    ASSERT_EQ(call.has_value(), c.expected.has_value()) << "case: " << c.name;
    if (!call) continue;
    EXPECT_EQ(call->id, c.expected->id) << "case: " << c.name;
    EXPECT_EQ(call->method, c.expected->method) << "case: " << c.name;
    EXPECT_EQ(call->params, c.expected->params) << "case: " << c.name;
  }
}

TEST(PageOrigin, OnlyTheApplicationSchemeAndHostCount) {
  struct Case {
    std::string_view url;
    bool app;
  };
  const Case cases[] = {
      {"vantel://localhost/index.html", true},
      {"vantel://localhost", true},
      {"VANTEL://LocalHost/assets/a.js", true},
      {"vantel://localhost?x=1", true},
      {"vantel://localhost#top", true},
      {"vantel://localhost.example.com/", false},
      {"vantel://localhost@example.com/", false},
      {"vantel://localhost:8080/", false},
      {"vantel://other/", false},
      {"http://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_origin(c.url), c.app) << "case: " << c.url;
}

TEST(PageOpener, OpensWebMailAndPhoneAddressesWithoutControlCharactersOrSpaces) {
  struct Case {
    std::string_view url;
    bool allowed;
  };
  // The whole scheme has to match, so "httpx" fails although it starts with "http". The bytes C2
  // 85 are the control character U+0085 in UTF-8 and are refused, while C3 A9, a letter, passes.
  // The NUL case gives its length, 20 for the address plus 2, because a string_view made from the
  // bare literal would stop at the NUL and test an allowed address.
  const Case cases[] = {
      {"https://example.com/", true},
      {"http://127.0.0.1:9/x", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"mailto:a@example.com", true},
      {"tel:+123", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"vantel://localhost/", false},
      {"smb://server/share", false},
      {"httpx://example.com", false},
      {"-http://x", false},
      {"", false},
      // Whatever the scheme, no control character and no space.
      {"https://example.com/\nfile:///etc/passwd", false},
      {"http://example.com/a\rb", false},
      {"https://example.com/\t", false},
      {"mailto:a@example.com\x7F", false},
      {"tel:+1 23", false},
      {"https://example.com/a b", false},
      {"https://example.com/\xC2\x85", false},
      {std::string_view("https://example.com/\0x", 22), false},
      {"https://example.com/%0A%20", true},
      {"https://example.com/caf\xC3\xA9", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(opener_address_allowed(c.url), c.allowed) << "case: " << testing::PrintToString(std::string(c.url));
}

TEST(PageEvents, NamesUseAPlainAlphabet) {
  struct Case {
    std::string_view name;
    bool valid;
  };
  const Case cases[] = {
      {"download_progress", true}, {"app:ready", true}, {"a/b-c_D9", true}, {"", false},
      {"two words", false},        {"quote\"", false},  {"dot.ted", false}, {"é", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_event_name(c.name), c.valid) << "case: " << c.name;
}

TEST(PageScripts, CarryAnyValueAsAsciiJson) {
  // U+2028 and U+2029 ended a line inside JavaScript string literals before ES2019. The second
  // value is not valid UTF-8, on which nlohmann's dump throws by default, so the script builders
  // must choose another error handler.
  const nlohmann::json hostile = {{"text", "</script><script>alert(1)</script>\u2028\u2029\"'`\\ ✓"},
                                  {"bad", std::string("\xff\xfe", 2)}};
  for (const auto& script : {settle_script(42, false, hostile), event_script("download_progress", hostile)}) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned, they fail the second.
    EXPECT_TRUE(std::ranges::all_of(script, [](char c) { return c > 0 && c < 0x7f; })) << script;
  }
  // The leading test makes the script do nothing on a page that has no __VANTEL_INTERNAL__ object.
  EXPECT_EQ(settle_script(42, true, 12.5),
            "window.__VANTEL_INTERNAL__&&window.__VANTEL_INTERNAL__.settle(42,true,12.5);");
  EXPECT_EQ(event_script("download_progress", 50),
            "window.__VANTEL_INTERNAL__&&window.__VANTEL_INTERNAL__.dispatch(\"download_progress\",50);");
}

}  // namespace
}  // namespace vantel::shell
