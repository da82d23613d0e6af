// Linux only: ./dev run's namespaces and user switching.
// ./dev run's own script (tools/vendor-standin/run.sh) against the binaries
// this build made: its exit status is the outcome, and it runs without root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_harness.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::e2e {
namespace {

constexpr uid_t kNobody = 65534;
// run.sh stops the installer after this long and then prints its summary.
constexpr int kRunTimeoutSeconds = 120;
// The fixture's build on a loaded machine, run.sh's own time limit and its
// shutdown; within CTest's limit for one case, so that a hang still reports.
constexpr auto kDevRunGuard = std::chrono::seconds(kRunTimeoutSeconds + 100);

struct DevRun {
  int status = -1;     // -1: still running at the guard, then killed
  std::string output;  // the progress and the summary
};

// run.sh with `args`, its run directory in `run_dir`, as `user` (empty: as is),
// with `env` ("NAME=value") added to its environment.
DevRun dev_run(const fs::path& run_dir, const std::vector<std::string>& args, const std::vector<std::string>& user,
               const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv = user;
  argv.insert(argv.end(),
              {"/usr/bin/env", "VANTEL_RUN_BUILD_DIR=" + binary_dir().string(), "VANTEL_RUN_DIR=" + run_dir.string()});
  argv.insert(argv.end(), env.begin(), env.end());
  argv.insert(argv.end(), {(source_dir() / "tools/vendor-standin/run.sh").string(), "--speed", "0", "--timeout",
                           std::to_string(kRunTimeoutSeconds)});
  argv.insert(argv.end(), args.begin(), args.end());
  const fs::path output = run_dir.parent_path() / (run_dir.filename().string() + ".out");
  DevRun run;
  if (auto process = start_process(argv, {}, output)) run.status = (*process)->wait_exit(kDevRunGuard).value_or(-1);
  run.output = read_file(output);
  return run;
}

// What the run left behind, for a failure message: the ends of its logs.
std::string run_logs(const fs::path& run_dir) {
  std::string text;
  for (const char* name : {"installer.log", "standin.out", "xvfb.log"}) {
    const std::string log = read_file(run_dir / name);
    text += "\n── " + std::string(name) + " (last 3000 bytes) ──\n";
    text += log.size() > 3000 ? log.substr(log.size() - 3000) : log;
  }
  return text;
}

struct Case {
  const char* name;
  bool unprivileged;
  std::vector<std::string> args;
  int status;
  std::string outcome;
  std::vector<std::string> env = {};
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DevRunOutcome : public testing::TestWithParam<Case> {};

TEST_P(DevRunOutcome, ExitsWithTheOutcomeAndRunsWithoutRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "switches to the user nobody, which needs root";
  const Case& c = GetParam();
  test::ScratchDir scratch("vantel-dev-run");
  // The unprivileged run writes below it.
  ::chmod(scratch.path().c_str(), 0755);
  const fs::path run_dir = scratch / "run";
  std::vector<std::string> user;
  if (c.unprivileged) {
    fs::create_directories(run_dir);
    ASSERT_EQ(::chown(run_dir.c_str(), kNobody, kNobody), 0);
    user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--reset-env"};
  }
  const DevRun run = dev_run(run_dir, c.args, user, c.env);
  ASSERT_EQ(run.status, c.status) << run.output << run_logs(run_dir);
  EXPECT_NE(run.output.find(c.outcome), std::string::npos) << run.output;
  // The log went to its file; the terminal got the bar's phases, not the log.
  EXPECT_EQ(run.output.find("已下载: "), std::string::npos);
  EXPECT_NE(read_file(run_dir / "installer.log").find("[RUST] download_app 调用开始"), std::string::npos);
}

// One CTest entry each, so that each has CTest's whole limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevRunOutcome,
    testing::Values(
        Case{"AsTheUserNobody", true, {}, 0, "outcome:       installed and launched"},
        Case{"TheVersionEndpointFails", false, {"--", "--version-fail"}, 1, "outcome:       failed (kind: server)"},
        Case{"TheLaunchFails",
             false,
             {},
             1,
             "missing:       the application was installed but did not open (the launch failed)",
             {"FAKE_OPEN_EXIT=1"}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// An option run.sh or the stand-in refuses ends the run with 2 and the
// refusal's own words before anything is built or started.
TEST(DevRunOptions, ARefusedOptionExitsTwoWithItsMessageBeforeAnythingStarts) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--speed", "fast"}, "vendor_standin: --speed needs a number, got \"fast\""},
      {{"--reset-at", "150"}, "vendor_standin: --reset-at needs a percentage from 0 to 100, got \"150\""},
      {{"--", "--no-such-option"}, "vendor_standin: unknown option --no-such-option"},
      {{"--stall-at"}, "--stall-at needs a value"},
      {{"--lang"}, "--lang needs a value"},
      {{"--timeout", "soon"}, "--timeout needs a whole number of seconds, got \"soon\""},
      {{"--colour"}, "unknown option --colour"},
  };
  for (const auto& [args, message] : cases) {
    test::ScratchDir scratch("vantel-dev-run-options");
    const fs::path run_dir = scratch / "run";
    const DevRun run = dev_run(run_dir, args, {});
    EXPECT_EQ(run.status, 2) << "case: " << message << "\n" << run.output;
    EXPECT_NE(run.output.find(message), std::string::npos) << "case: " << message << "\n" << run.output;
    EXPECT_EQ(run.output.find("unbound variable"), std::string::npos) << "case: " << message;
    EXPECT_FALSE(fs::exists(run_dir)) << "case: " << message << ": the run began";
  }
}

}  // namespace
}  // namespace vantel::e2e
