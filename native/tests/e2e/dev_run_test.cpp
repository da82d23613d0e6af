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

struct DevRun {
  int status = -1;
  std::string output;  // the progress and the summary
};

// run.sh with `args`, its run directory in `run_dir`, as `user` (empty: as is).
DevRun dev_run(const fs::path& run_dir, const std::vector<std::string>& args, const std::vector<std::string>& user) {
  std::vector<std::string> argv = user;
  argv.insert(argv.end(),
              {"/usr/bin/env", "VANTEL_RUN_BUILD_DIR=" + binary_dir().string(), "VANTEL_RUN_DIR=" + run_dir.string(),
               (source_dir() / "tools/vendor-standin/run.sh").string(), "--speed", "0", "--timeout", "120"});
  argv.insert(argv.end(), args.begin(), args.end());
  const fs::path output = run_dir.parent_path() / (run_dir.filename().string() + ".out");
  DevRun run;
  // A loaded machine needs a while to build the fixture; run.sh itself stops
  // the installer after its --timeout, so this only guards against a hang.
  if (auto process = start_process(argv, {}, output)) run.status = (*process)->wait_exit(400s).value_or(-1);
  run.output = read_file(output);
  return run;
}

TEST(DevRun, ExitsWithTheOutcomeAndRunsWithoutRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "switches to the user nobody, which needs root";
  test::ScratchDir scratch("vantel-dev-run");
  // The unprivileged run writes below it.
  ::chmod(scratch.path().c_str(), 0755);
  struct Case {
    const char* name;
    bool unprivileged;
    std::vector<std::string> args;
    int status;
    std::string outcome;
  };
  const Case cases[] = {
      {"as the user nobody", true, {}, 0, "outcome:       installed and launched"},
      {"the version endpoint fails", false, {"--", "--version-fail"}, 1, "outcome:       failed (kind: server)"},
  };
  for (const Case& c : cases) {
    const fs::path run_dir = scratch / (c.unprivileged ? "nobody" : "root");
    std::vector<std::string> user;
    if (c.unprivileged) {
      fs::create_directories(run_dir);
      ASSERT_EQ(::chown(run_dir.c_str(), kNobody, kNobody), 0) << "case: " << c.name;
      user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--reset-env"};
    }
    const DevRun run = dev_run(run_dir, c.args, user);
    EXPECT_EQ(run.status, c.status) << "case: " << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find(c.outcome), std::string::npos) << "case: " << c.name << "\n" << run.output;
    // The log went to its file; the terminal got the bar's phases, not the log.
    EXPECT_EQ(run.output.find("已下载: "), std::string::npos) << "case: " << c.name;
    EXPECT_NE(read_file(run_dir / "installer.log").find("[RUST] download_app 调用开始"), std::string::npos)
        << "case: " << c.name;
  }
}

}  // namespace
}  // namespace vantel::e2e
