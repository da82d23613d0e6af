/*
 * Compares the JSON that to_json writes for a set of hand-built statuses with the text of a
 * fixture file. The statuses sit in a map under their case names; the test walks the fixture,
 * takes the status of the same name out of the map, and compares the two dumps. What is left in
 * the map at the end has no fixture case and is reported too. A case therefore has to be added,
 * renamed or removed on both sides at once.
 */
#include "install/install_status.hpp"

#include <gtest/gtest.h>
#include <map>
#include <string>

#include "support/files.hpp"

namespace vantel::install {
namespace {

// The statuses the page's test reads too (page/src/install_status.test.ts); a
// member renamed on either side fails one of the two.
const char* const kFixture = VANTEL_TEST_DIR "/fixtures/install_statuses.json";

// The status behind each fixture case, by the case's name.
std::map<std::string, InstallStatus> statuses_by_case() {
  // resume_from agrees with the bytes of the status that carries this wait: 3000 of 8000 bytes,
  // which is also its 37.5 percent. Change the three numbers together, and in the fixture as well.
  const RetryWait server_wait{
      .attempt = 2, .max_attempts = 5, .seconds_left = 4, .resume_from = 3000, .kind = FailureKind::Server};
  // Used where the total is left out, so the 25.0 percent beside its 1000 bytes is set by hand and
  // cannot be worked out from the status.
  const RetryWait network_wait{
      .attempt = 3, .max_attempts = 5, .seconds_left = 2, .resume_from = 1000, .kind = FailureKind::Network};
  // The phases after a download differ in nothing but the phase: the bar is full, bytes equal
  // total, and neither a retry nor a failure is set.
  auto after_download = [](InstallPhase phase) {
    return InstallStatus{.phase = phase, .percent = 100.0, .bytes = 8000, .total = 8000};
  };
  // Each key must match a fixture name exactly, and must be unique here: a std::map built from a
  // list keeps one entry per key and drops a repeated one silently. Members that an initializer
  // leaves out take their defaults, so changing a default in InstallStatus, RetryWait or Failure
  // can change the expected text of many cases.
  return {
      {"before the flow", InstallStatus{}},
      {"downloading", InstallStatus{.phase = InstallPhase::Downloading, .percent = 37.5, .bytes = 3000, .total = 8000}},
      {"retrying after a server fault",
       InstallStatus{
           .phase = InstallPhase::Retrying, .percent = 37.5, .bytes = 3000, .total = 8000, .retry = server_wait}},
      {"retrying after a network fault, size unknown",
       InstallStatus{.phase = InstallPhase::Retrying, .percent = 25.0, .bytes = 1000, .retry = network_wait}},
      {"retrying after a name lookup failed", InstallStatus{.phase = InstallPhase::Retrying,
                                                            .retry = RetryWait{.attempt = 2,
                                                                               .max_attempts = 5,
                                                                               .seconds_left = 1,
                                                                               .kind = FailureKind::Network,
                                                                               .reason = RetryReason::NameLookup}}},
      {"reconnecting after a break", InstallStatus{.phase = InstallPhase::Retrying,
                                                   .percent = 37.5,
                                                   .bytes = 3000,
                                                   .total = 8000,
                                                   .retry = RetryWait{.attempt = 1,
                                                                      .max_attempts = 5,
                                                                      .seconds_left = 8,
                                                                      .resume_from = 3000,
                                                                      .kind = FailureKind::Server,
                                                                      .reason = RetryReason::Break}}},
      {"verifying", after_download(InstallPhase::Verifying)},
      {"installing", after_download(InstallPhase::Installing)},
      {"waiting for the password", after_download(InstallPhase::WaitingForPassword)},
      {"opening", after_download(InstallPhase::Opening)},
      {"no space mid-download, sizes known",
       InstallStatus{.phase = InstallPhase::Failed,
                     .percent = 25.0,
                     .bytes = 1000,
                     .total = 4000,
                     .failure = Failure{.kind = FailureKind::Space, .needed_bytes = 480, .free_bytes = 120}}},
      {"no space, sizes unknown",
       InstallStatus{.phase = InstallPhase::Failed, .failure = Failure{.kind = FailureKind::Space}}},
      {"launch failed",
       InstallStatus{.phase = InstallPhase::Failed, .failure = Failure{.kind = FailureKind::LaunchFailed}}},
      {"launch failed again", InstallStatus{.phase = InstallPhase::Failed,
                                            .percent = 100.0,
                                            .bytes = 8000,
                                            .total = 8000,
                                            .failure = Failure{.kind = FailureKind::LaunchFailed, .repeated = true}}},
      {"signature refused: another publisher", InstallStatus{.phase = InstallPhase::Failed,
                                                             .percent = 100.0,
                                                             .bytes = 8000,
                                                             .total = 8000,
                                                             .failure = Failure{.kind = FailureKind::Publisher}}},
      {"certificate not verified",
       InstallStatus{.phase = InstallPhase::Failed, .failure = Failure{.kind = FailureKind::SecureConnection}}},
      {"proxy out of reach",
       InstallStatus{.phase = InstallPhase::Failed, .failure = Failure{.kind = FailureKind::Proxy}}},
      {"proxy asks for a sign-in",
       InstallStatus{.phase = InstallPhase::Failed, .failure = Failure{.kind = FailureKind::ProxySignIn}}},
      {"failed, nothing known", InstallStatus{.phase = InstallPhase::Failed, .failure = Failure{}}},
      {"the app to be replaced is running", after_download(InstallPhase::AppRunning)},
      {"read-only folder",
       InstallStatus{.phase = InstallPhase::Failed, .failure = Failure{.kind = FailureKind::ReadOnly}}},
  };
}

// Matching goes by name, so the order of the cases in the fixture does not matter; the order of
// the members inside a status does.
TEST(InstallStatus, WritesEveryMemberInTheAgreedOrderWithNullsForWhatIsAbsent) {
  // Ordered, so that the member order is compared too; a dump keeps 0.0 apart from 0.
  const auto fixture = nlohmann::ordered_json::parse(test::read_file(kFixture));
  // The loop takes each element for an object with a name and a status, so a root of another shape
  // ends the test here. An empty array gets past this line, but then every status is reported as
  // unmatched at the end.
  ASSERT_TRUE(fixture.is_array()) << kFixture;
  auto statuses = statuses_by_case();
  for (const auto& c : fixture) {
    const auto name = c.at("name").get<std::string>();
    // extract removes the entry instead of only reading it. A name that comes twice in the fixture
    // thus finds nothing the second time, and the map shrinks to the statuses that no case asked
    // for.
    auto status = statuses.extract(name);
    // An empty node handle has no mapped value, so the loop must move on before mapped() is
    // called. The remaining cases are still compared.
    if (status.empty()) {
      ADD_FAILURE() << "the fixture's case has no status here, or comes twice: " << name;
      continue;
    }
    // The fixture's status has been parsed and is dumped again without indentation, so spacing and
    // line breaks in the file play no part in the comparison.
    EXPECT_EQ(to_json(status.mapped()).dump(), c.at("status").dump()) << "case: " << name;
  }
  for (const auto& unmatched : statuses) ADD_FAILURE() << "no such case in the fixture: " << unmatched.first;
}

}  // namespace
}  // namespace vantel::install
