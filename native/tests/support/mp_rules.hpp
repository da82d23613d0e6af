#pragma once
#include <chrono>
#include <gtest/gtest.h>
#include <string_view>

namespace vantel::test {

enum class MpForm {
  Sent,    // a request body as the collector received it
  Queued,  // a queue line: the body plus the queue's own made_at_micros
};

struct MpCheck {
  MpForm form = MpForm::Sent;
  // Also the rule that lets an event show in Realtime (session_id and
  // engagement_time_msec in its params): for reports this installer made,
  // not for lines an older one queued.
  bool realtime = false;
  // What timestamp_micros is measured against: when the body arrived.
  std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

// A small validator of the Measurement Protocol's documented rules for a
// request body. Passes, or fails with the name of the first rule broken and
// where it broke: "param value length: events[0].params.error_kind has 101
// characters, at most 100".
testing::AssertionResult meets_mp_rules(std::string_view body, const MpCheck& check = {});

}  // namespace vantel::test
