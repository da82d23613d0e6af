/*
 * Feeds one ReportSession a fixed series of clock readings and checks the milliseconds each call
 * returns; the steps share that session, so each result depends on the calls before it.
 */
#include "tracking/report_session.hpp"

#include <gtest/gtest.h>

namespace vantel::tracking {
namespace {

using namespace std::chrono_literals;

TEST(ReportSession, EngagementIsTheTimeSinceTheRunsPreviousReportAtLeastOneMillisecond) {
  const platform::Instant start{1000s};
  ReportSession session(1'700'000'000, start);
  struct Step {
    const char* name;
    platform::Instant at;
    std::int64_t engagement;
  };
  // Order matters: the 3s reading must leave the mark at 4s, so 5s gives 1000; a mark moved back
  // would give 2000.
  const Step steps[] = {
      {"the first report: since the run began", start + 1500ms, 1500},
      {"the next: since the first", start + 4s, 2500},
      {"at the same moment", start + 4s, 1},
      {"a clock read behind the previous report", start + 3s, 1},
      {"after that: since the latest report, not the stray reading", start + 5s, 1000},
  };
  for (const auto& step : steps) EXPECT_EQ(session.engagement_until(step.at), step.engagement) << step.name;
  EXPECT_EQ(session.id(), 1'700'000'000);
}

}  // namespace
}  // namespace vantel::tracking
