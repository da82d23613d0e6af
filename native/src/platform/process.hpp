#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace vantel::platform {

// For every call here: `program` is looked up on PATH, `args` become argv[1..]
// exactly as given (no shell ever sees them), and the child inherits the
// environment, the working directory and the open descriptors that are not
// close-on-exec. Its standard input is /dev/null. Signal dispositions and the
// signal mask are reset to their defaults in the child, and it leads a process
// group of its own: a limit that runs out ends that whole group with SIGKILL.
// A child that cannot be started is an error holding the OS error text ("No
// such file or directory (os error 2)").

// Every child started here is listed from its start until it is reaped.
// For the exit: ends the process group of each child still listed with SIGKILL
// (a tool's children go with it), and from then on no child starts (the error
// is ECANCELED's text). Any thread; the threads that wait for them still reap them.
void end_running_children();

// How a child that was waited for ended.
struct ExitStatus {
  bool exited = true;  // false: ended by a signal
  int code = 0;        // the exit code, or the signal number
  bool success() const { return exited && code == 0; }
};

// "exit status: 1", or "signal: 9 (Killed)" for a child ended by a signal.
std::string describe_exit_status(const ExitStatus& status);

// Runs the child to completion with the caller's standard output and error,
// however long it takes: only for programs that always end (tests' fixtures).
Result<ExitStatus> run_to_completion(const std::string& program, const std::vector<std::string>& args);

struct CapturedRun {
  ExitStatus status;
  std::string standard_output;
  std::string standard_error;
  bool timed_out = false;  // still running when the limit passed: killed and reaped
};

// Runs the child to completion, at most `limit`, with its standard output and
// error captured separately.
Result<CapturedRun> run_captured(const std::string& program, const std::vector<std::string>& args,
                                 std::chrono::milliseconds limit);

struct WatchedRun {
  ExitStatus status;
  std::string standard_error;  // the first kWatchedErrorLimit bytes the child wrote there
  bool timed_out = false;      // still running when the limit passed: killed and reaped
};
inline constexpr size_t kWatchedErrorLimit = 16 * 1024;

// Runs the child to completion, at most `limit`, with the caller's standard
// output. Its standard error still reaches the caller's, and its start is kept
// for the caller's messages.
Result<WatchedRun> run_watched(const std::string& program, const std::vector<std::string>& args,
                               std::chrono::milliseconds limit);

}  // namespace vantel::platform
