// Linux only: reads /proc.
#include "platform/process.hpp"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/files.hpp"
#include "support/scoped_env.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A limit no test child comes near; it only stops a hang.
constexpr std::chrono::milliseconds kNoHang = 30s;

// False once `pid` is gone or a zombie nobody has reaped yet.
bool running(int pid) {
  // A process that was reaped has no stat file, so the open fails and the getline below reports it
  // as not running.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // The command name stands in parentheses and may itself hold spaces or `)`, so the last `)` is
  // the one that ends it. The state letter follows after one space: in `42 (sleep) Z 1` the `)` is
  // at 9 and the `Z` at 11.
  const size_t close = text.rfind(')');
  return close != std::string::npos && text.substr(close + 2, 1) != "Z";
}

// Polls `done` every 20 ms; the limit only guards against a hang.
template <class Predicate>
bool eventually(Predicate done) {
  // 1500 rounds of 20 ms make about 30 s. The check after the loop catches a change during the
  // last sleep.
  for (int i = 0; i < 1500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

TEST(Process, ReportsHowTheChildEnded) {
  struct Case {
    const char* name;
    const char* script;
    bool success;
    const char* description;
  };
  // `$$` is the shell's own pid, so the signal ends the direct child itself and must be reported
  // as a signal, not as an exit code.
  const Case cases[] = {
      {"exit 0", "exit 0", true, "exit status: 0"},
      {"exit 3", "exit 3", false, "exit status: 3"},
      {"killed by SIGTERM", "kill -TERM $$", false, "signal: 15 (Terminated)"},
      {"killed by SIGKILL", "kill -KILL $$", false, "signal: 9 (Killed)"},
  };
  for (const auto& c : cases) {
    auto status = run_to_completion("sh", {"-c", c.script});
    ASSERT_TRUE(status) << "case: " << c.name << ": " << status.error();
    EXPECT_EQ(status->success(), c.success) << "case: " << c.name;
    EXPECT_EQ(describe_exit_status(*status), c.description) << "case: " << c.name;
  }
}

TEST(Process, ArgumentsReachTheChildVerbatimWithoutAShell) {
  const std::vector<std::string> words = {
      "",     "two words", "it's",        "\"double\"", "back\\slash", "$HOME",
      "`id`", "$(id)",     "line\nbreak", "*",          "; exit 7",    "中文",
  };
  // printf reuses its format for every argument, so each word comes back followed by a NUL. That
  // keeps the empty word and the one with a line break distinguishable, which a newline separator
  // would not.
  std::vector<std::string> args = {"%s\\0"};
  std::string expected;
  for (const auto& word : words) {
    args.push_back(word);
    expected += word;
    // Appended as a char: the literal "\0" would count as an empty string and add nothing.
    expected += '\0';
  }
  auto run = run_captured("printf", args, kNoHang);
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->status.success());
  EXPECT_EQ(run->standard_output, expected);
}

TEST(Process, CapturesOutputAndErrorApartWithNoStandardInput) {
  // readlink prints to standard output after `out`, so the expected text also shows what the
  // child's descriptor 0 points to.
  auto run = run_captured("sh", {"-c", "echo out; echo err >&2; readlink /proc/self/fd/0; exit 4"}, kNoHang);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->standard_output, "out\n/dev/null\n");
  EXPECT_EQ(run->standard_error, "err\n");
  EXPECT_EQ(describe_exit_status(run->status), "exit status: 4");
}

// The shell writes all of standard error before any standard output, and both amounts are far
// above the 64 KiB a Linux pipe holds by default. Both streams therefore have to be drained while
// the child runs.
TEST(Process, CapturesMoreThanAPipeHoldsOnBothStreams) {
  // A reader that drains one stream to its end first would wait forever here.
  auto run = run_captured("sh", {"-c", "head -c 1000000 /dev/zero >&2; head -c 1500000 /dev/zero"}, kNoHang);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->standard_error.size(), 1000000u);
  EXPECT_EQ(run->standard_output.size(), 1500000u);
}

TEST(Process, WatchedRunKeepsTheStartOfStandardErrorAndStopsAtItsLimit) {
  struct Case {
    const char* name;
    std::string script;
    std::chrono::milliseconds limit;
    std::string status;
    std::string standard_error;  // "*": kWatchedErrorLimit bytes of 'e'
    bool timed_out;
  };
  // In the second case exit status 0 matters as much as the kept text: the surplus beyond the
  // limit still has to be read, or `tr` would block or fail on its write. In the last case `exec`
  // replaces the shell, so the signal reported is the one that ended `sleep` itself.
  const Case cases[] = {
      {"message and status", "echo one >&2; echo two >&2; exit 3", kNoHang, "exit status: 3", "one\ntwo\n", false},
      {"more than it keeps", "head -c 100000 /dev/zero | tr '\\0' e >&2", kNoHang, "exit status: 0", "*", false},
      // The child is waited for, not the end of the pipe a grandchild still holds.
      // Waiting for the end of the pipe would run into the limit.
      {"a grandchild keeps the pipe", "sleep 30 & echo gone >&2", 10s, "exit status: 0", "gone\n", false},
      {"the limit passes", "exec sleep 30", 300ms, "signal: 9 (Killed)", "", true},
  };
  for (const auto& c : cases) {
    auto run = run_watched("sh", {"-c", c.script}, c.limit);
    ASSERT_TRUE(run) << "case: " << c.name << ": " << run.error();
    EXPECT_EQ(describe_exit_status(run->status), c.status) << "case: " << c.name;
    EXPECT_EQ(run->standard_error, c.standard_error == "*" ? std::string(kWatchedErrorLimit, 'e') : c.standard_error)
        << "case: " << c.name;
    EXPECT_EQ(run->timed_out, c.timed_out) << "case: " << c.name;
  }
}

// Every way of running a child gives it /dev/null as standard input; a limit
// that passes ends the child and what it started, and returns at once.
TEST(Process, ChildReadsNothingAndALimitEndsItsWholeGroup) {
  const test::ScratchDir dir("vantel-process");
  const fs::path grandchild = dir / "grandchild.pid";
  // With `sh -c`, the first argument after the script becomes `$0` and the next one `$1`. That is
  // why the calls below pass the filler `probe` ahead of the path.
  const std::string stdin_probe = "readlink /proc/self/fd/0 > \"$1\"";
  struct Case {
    const char* name;
    // An error means the run failed; a value says whether the limit passed. This lets both kinds
    // of run go through the same checks.
    std::function<Result<bool>(const std::vector<std::string>&, std::chrono::milliseconds)> run;  // timed out
  };
  const Case cases[] = {
      {"watched",
       [](const std::vector<std::string>& args, std::chrono::milliseconds limit) -> Result<bool> {
         auto run = run_watched("sh", args, limit);
         if (!run) return fail(run.error());
         return run->timed_out;
       }},
      {"captured",
       [](const std::vector<std::string>& args, std::chrono::milliseconds limit) -> Result<bool> {
         auto run = run_captured("sh", args, limit);
         if (!run) return fail(run.error());
         return run->timed_out;
       }},
  };
  for (const auto& c : cases) {
    // Removed so that a file left by the previous case cannot satisfy the check.
    fs::remove(dir / "stdin");
    auto probed = c.run({"-c", stdin_probe, "probe", (dir / "stdin").string()}, kNoHang);
    ASSERT_TRUE(probed) << "case: " << c.name << ": " << probed.error();
    EXPECT_FALSE(*probed) << "case: " << c.name;
    EXPECT_EQ(test::read_file(dir / "stdin"), "/dev/null\n") << "case: " << c.name;

    // The grandchild holds the pipes too, so only ending the group lets the run return.
    fs::remove(grandchild);
    const auto started = std::chrono::steady_clock::now();
    // `$!` is the pid of the background `sleep`, and `wait` keeps the shell alive until the 300 ms
    // limit passes.
    auto ended = c.run({"-c", "sleep 60 & echo $! > \"$1\"; wait", "probe", grandchild.string()}, 300ms);
    ASSERT_TRUE(ended) << "case: " << c.name << ": " << ended.error();
    EXPECT_TRUE(*ended) << "case: " << c.name;
    // The grandchild sleeps for 60 s, so a run that waited for it would overshoot this 30 s bound.
    EXPECT_LT(std::chrono::steady_clock::now() - started, kNoHang) << "case: " << c.name;
    const std::string pid = test::read_file(grandchild);
    ASSERT_FALSE(pid.empty()) << "case: " << c.name;
    // Polled because the killed grandchild may take a moment to vanish after the run returns; a
    // zombie already counts as ended.
    EXPECT_TRUE(eventually([&] { return !running(std::stoi(pid)); }))
        << "case: " << c.name << ": the grandchild outlived the limit";
  }
  // This call takes no limit, so only the standard input half applies to it.
  auto waited = run_to_completion("sh", {"-c", stdin_probe, "probe", (dir / "stdin").string()});
  ASSERT_TRUE(waited) << waited.error();
  EXPECT_EQ(test::read_file(dir / "stdin"), "/dev/null\n");
}

TEST(Process, ChildInheritsEnvironmentAndWorkingDirectory) {
  const test::ScratchDir dir("vantel-process");
  const fs::path previous = fs::current_path();
  const test::ScopedEnv probe("VANTEL_PROCESS_PROBE", "probe value");
  // The working directory belongs to the whole process. It is put back right after the run and
  // before the first ASSERT, which could leave the test early.
  fs::current_path(dir.path());
  auto run =
      run_captured("sh", {"-c", "printf '%s|%s' \"$VANTEL_PROBE_UNSET$VANTEL_PROCESS_PROBE\" \"$(pwd -P)\""}, kNoHang);
  fs::current_path(previous);
  ASSERT_TRUE(run) << run.error();
  // `pwd -P` prints the path with symbolic links resolved, so the expected path needs the same
  // treatment.
  EXPECT_EQ(run->standard_output, "probe value|" + fs::canonical(dir.path()).string());
}

TEST(Process, ChildGetsDefaultSignalDispositions) {
  // With SIGPIPE still ignored, `yes` would complain about a broken pipe
  // instead of ending quietly when `head` goes away.
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  auto run = run_captured("sh", {"-c", "yes | head -n 1"}, kNoHang);
  std::signal(SIGPIPE, previous);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->standard_output, "y\n");
  EXPECT_EQ(run->standard_error, "");
}

TEST(Process, ProgramIsLookedUpOnPath) {
  const test::ScratchDir dir("vantel-process");
  test::write_bytes(dir / "vantel-probe", "#!/bin/sh\necho found \"$@\"\n");
  // Without the execute bit the lookup could not run the script.
  fs::permissions(dir / "vantel-probe", fs::perms::owner_all);
  test::ScopedEnv path;
  // Prepending keeps the rest of PATH usable while the bare name resolves to the script in the
  // scratch directory.
  path.prepend_path(dir.path().string());
  auto run = run_captured("vantel-probe", {"a b"}, kNoHang);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->standard_output, "found a b\n");
}

TEST(Process, StartFailureCarriesTheOsErrorText) {
  const test::ScratchDir dir("vantel-process");
  const std::string not_executable = (dir.path() / "not-executable").string();
  test::write_bytes(not_executable, "#!/bin/sh\n");
  struct Case {
    const char* name;
    std::string program;
    const char* error;
  };
  // Each of these must come back as an error of the call itself, not as a started child with a
  // failing exit status. 2 is ENOENT and 13 is EACCES on Linux.
  const Case cases[] = {
      {"not on PATH", "vantel-no-such-program", "No such file or directory (os error 2)"},
      {"missing path", (dir.path() / "missing").string(), "No such file or directory (os error 2)"},
      {"not executable", not_executable, "Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    auto waited = run_to_completion(c.program, {});
    ASSERT_FALSE(waited) << "case: " << c.name;
    EXPECT_EQ(waited.error(), c.error) << "case: " << c.name << " (run_to_completion)";
    auto captured = run_captured(c.program, {}, kNoHang);
    ASSERT_FALSE(captured) << "case: " << c.name;
    EXPECT_EQ(captured.error(), c.error) << "case: " << c.name << " (run_captured)";
  }
}

// The exit's ending: a child still running (and what it started in its
// group) is ended at once, its waiting thread still reaps it, and no child
// starts afterwards. In a forked copy of the test, since the ending is for good.
TEST(Process, EndingTheRunningChildrenEndsTheirGroupsAndStartsNoMore) {
  const test::ScratchDir dir("vantel-end-children");
  const fs::path grandchild = dir / "grandchild.pid";
  const pid_t copy = ::fork();
  ASSERT_GE(copy, 0);
  // The copy reports through its exit code, because a failed expectation recorded in its memory
  // would never reach the parent. `_exit` also skips the cleanup the parent's test run still
  // depends on.
  if (copy == 0) {
    // Written by the waiting thread and read only after the join, so it needs no lock.
    std::optional<Result<WatchedRun>> run;
    std::thread waiter([&] {
      run = run_watched("sh", {"-c", "sleep 300 & echo $! > \"$1\"; wait", "sh", grandchild.string()}, kNoHang);
    });
    // The pid file shows that the grandchild exists; ending the children earlier could miss it and
    // prove nothing about the group.
    if (!eventually([&] { return !test::read_file(grandchild).empty(); })) ::_exit(10);
    end_running_children();
    waiter.join();
    // With `exited` false, `code` holds the signal number, so only a child ended by SIGKILL gets
    // past this line.
    if (!*run || (*run)->status.exited || (*run)->status.code != SIGKILL) ::_exit(11);
    if (run_to_completion("true", {})) ::_exit(12);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(copy, &status, 0), copy);
  // False if the copy itself died of a signal, in which case there is no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no grandchild, 11: the child was not ended, 12: a child started after";
  // The pid travels through the file, as the parent shares no memory with the copy after the fork.
  const int sleeper = std::stoi(test::read_file(grandchild));
  EXPECT_TRUE(eventually([&] { return !running(sleeper); })) << "the grandchild outlived the ending";
}

}  // namespace
}  // namespace vantel::platform
