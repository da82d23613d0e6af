/*
 * Holds meets_mp_rules to account from both sides: reports made by the tracking code must pass it,
 * and a body with one thing spoiled must fail under the name of the broken rule. Both tests start
 * from one helper, which queues a fail report under a fake clock, moves the clock on and returns
 * the queue line and the body. The second test changes a fresh copy of that body for each case.
 */
#include "support/mp_rules.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/fake_clock.hpp"
#include "support/state_dir_fixture.hpp"
#include "tracking/payload.hpp"
#include "tracking/track_install_event.hpp"

namespace vantel::test {
namespace {

using nlohmann::json;

// A fail report as the installer queues it, and its body as sent.
struct Made {
  std::string line;
  std::string body;
};

// The remark alone is over 300 characters, and both texts must still meet the rules. The extra
// minute makes even a report of age zero old enough to be sent with a date.
Made made_fail_report(const std::filesystem::path& state_dir, std::chrono::hours age = std::chrono::hours(0)) {
  auto clock = std::make_shared<FakeClock>();
  tracking::TrackingSettings settings{.state_dir = state_dir, .clock = clock};
  auto report = tracking::queue_report(
      settings,
      {"installer_fail", "Error_Code=unknown; Error_Message=" + std::string(300, 'x') + "; Progress=91.25", "default",
       tracking::ReportDetails{
           .error_kind = "network", .progress = "91.25", .duration_s = 12, .app_version = "2.4.1", .attempt = 2}});
  clock->advance(age + std::chrono::minutes(1));
  return {tracking::queue_line_json(report.payload),
          tracking::payload_json(tracking::payload_for_delivery(report.payload, clock->wall_now()))};
}

TEST(MpRules, ReportsAsMadeAndSentMeetThem) {
  StateDirFixture state;
  // The ages lie on both sides of the 72 hours for which a report is dated: a minute gives a dated
  // body, 80 hours and a minute an undated one.
  for (auto age : {std::chrono::hours(0), std::chrono::hours(80)}) {
    const auto made = made_fail_report(state.installer_dir(), age);
    // Moved on by the same amount as the helper's clock, so that dates are judged at the moment of
    // sending.
    const auto now = std::chrono::system_clock::now() + age + std::chrono::minutes(1);
    EXPECT_TRUE(meets_mp_rules(made.line, {.form = MpForm::Queued, .realtime = true, .now = now}))
        << "age " << age.count() << " h";
    EXPECT_TRUE(meets_mp_rules(made.body, {.realtime = true, .now = now})) << "age " << age.count() << " h";
  }
}

TEST(MpRules, NameTheRuleABodyBreaks) {
  StateDirFixture state;
  const auto made = made_fail_report(state.installer_dir());
  const json base = json::parse(made.body);
  const auto now_micros = tracking::micros_since_epoch(std::chrono::system_clock::now());
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    // Null marks a change that must still be accepted; otherwise this is the text before the colon
    // in the message.
    const char* rule;
  };
  // The time offsets need 64 bits: 73 hours are 262,800,000,000 microseconds.
  const std::vector<Case> cases = {
      {"a value over 100 characters", [](json& b) { b["events"][0]["params"]["error_kind"] = std::string(101, 'k'); },
       "param value length"},
      {"100 characters of CJK are within it",
       [](json& b) {
         // This character takes three bytes in UTF-8, so the value has 300 bytes and passes only
         // if characters are counted.
         std::string text;
         for (int i = 0; i < 100; ++i) text += "下";
         b["events"][0]["params"]["app_version"] = text;
       },
       nullptr},
      {"a parameter name over 40 characters", [](json& b) { b["events"][0]["params"][std::string(41, 'p')] = 1; },
       "param name form"},
      {"a parameter name that starts with a digit", [](json& b) { b["events"][0]["params"]["1st"] = 1; },
       "param name form"},
      {"a reserved parameter prefix", [](json& b) { b["events"][0]["params"]["ga_kind"] = "x"; },
       "reserved param prefix"},
      {"a value that is neither text nor number", [](json& b) { b["events"][0]["params"]["attempt"] = true; },
       "param value type"},
      {"26 parameters",
       [](json& b) {
         // Runs on the size of the object, not on i, so the total is 26 whatever the report
         // already carries.
         for (int i = 0; b["events"][0]["params"].size() < 26; ++i)
           b["events"][0]["params"]["p" + std::to_string(i)] = i;
       },
       "params count"},
      {"a reserved event name", [](json& b) { b["events"][0]["name"] = "session_start"; }, "reserved event name"},
      {"26 events",
       [](json& b) {
         while (b["events"].size() < 26) b["events"].push_back(b["events"][0]);
       },
       "events count"},
      {"a time stamp more than 72 hours back",
       [&](json& b) { b["timestamp_micros"] = now_micros - std::int64_t{73} * 3600 * 1'000'000; },
       "timestamp_micros range"},
      {"an event time stamp in the future",
       [&](json& b) { b["events"][0]["timestamp_micros"] = now_micros + std::int64_t{60} * 1'000'000; },
       "timestamp_micros range"},
      {"the queue's own member sent", [](json& b) { b["made_at_micros"] = 1; }, "body member"},
      {"a control character in a value", [](json& b) { b["events"][0]["params"]["ext2"] = "a\u0007b"; },
       "control character in value"},
      {"a C1 control character in a value", [](json& b) { b["events"][0]["params"]["ext2"] = "a\u0085b"; },
       "control character in value"},
      {"no session_id", [](json& b) { b["events"][0]["params"].erase("session_id"); }, "realtime params"},
      {"a body of 130 kB", [](json& b) { b["events"][0]["params"]["remark"] = std::string(130'000, 'r'); },
       "body size"},
  };
  for (const auto& c : cases) {
    json body = base;
    c.change(body);
    auto result = meets_mp_rules(body.dump(), {.realtime = true});
    if (!c.rule) {
      EXPECT_TRUE(result) << "case: " << c.name;
      continue;
    }
    EXPECT_FALSE(result) << "case: " << c.name;
    // With the colon in the comparison, a rule whose name merely begins with the expected text
    // does not match.
    EXPECT_TRUE(std::string(result.message()).starts_with(std::string(c.rule) + ":"))
        << "case: " << c.name << ": " << result.message();
  }
}

}  // namespace
}  // namespace vantel::test
