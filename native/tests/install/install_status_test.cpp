#include "install/install_status.hpp"

#include <gtest/gtest.h>

namespace vantel::install {
namespace {

TEST(InstallStatus, WritesEveryMemberInTheAgreedOrderWithNullsForWhatIsAbsent) {
  struct Case {
    std::string name;
    InstallStatus status;
    std::string json;
  };
  const Case cases[] = {
      {"before the flow", InstallStatus{},
       R"({"phase":"checking","percent":0.0,"bytes":0,"total":null,"retry":null,"failure":null})"},
      {"downloading", InstallStatus{.phase = InstallPhase::Downloading, .percent = 37.5, .bytes = 3000, .total = 8000},
       R"({"phase":"downloading","percent":37.5,"bytes":3000,"total":8000,"retry":null,"failure":null})"},
      {"retrying",
       InstallStatus{.phase = InstallPhase::Retrying,
                     .percent = 37.5,
                     .bytes = 3000,
                     .total = 8000,
                     .retry = RetryWait{.attempt = 2,
                                        .max_attempts = 5,
                                        .seconds_left = 4,
                                        .resume_from = 3000,
                                        .kind = FailureKind::Server}},
       R"({"phase":"retrying","percent":37.5,"bytes":3000,"total":8000,)"
       R"("retry":{"attempt":2,"max_attempts":5,"seconds_left":4,"resume_from":3000,"kind":"server"},"failure":null})"},
      {"no space, sizes known",
       InstallStatus{.phase = InstallPhase::Failed,
                     .failure = Failure{.kind = FailureKind::Space, .needed_bytes = 480, .free_bytes = 120}},
       R"({"phase":"failed","percent":0.0,"bytes":0,"total":null,"retry":null,)"
       R"("failure":{"kind":"space","needed_bytes":480,"free_bytes":120}})"},
      {"launch failed",
       InstallStatus{.phase = InstallPhase::Failed, .failure = Failure{.kind = FailureKind::LaunchFailed}},
       R"({"phase":"failed","percent":0.0,"bytes":0,"total":null,"retry":null,)"
       R"("failure":{"kind":"launch_failed","needed_bytes":null,"free_bytes":null}})"},
      {"failed, nothing known", InstallStatus{.phase = InstallPhase::Failed, .failure = Failure{}},
       R"({"phase":"failed","percent":0.0,"bytes":0,"total":null,"retry":null,)"
       R"("failure":{"kind":"other","needed_bytes":null,"free_bytes":null}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_json(c.status).dump(), c.json) << "case: " << c.name;
}

}  // namespace
}  // namespace vantel::install
