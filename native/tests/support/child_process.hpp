#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/result.hpp"

namespace vantel::test {

// A program under test in a child process, with standard input from /dev/null
// and standard output and error in files. Killed, with its process group when
// it leads one, if still running when the object goes, so nothing outlives a test.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;       // argv[0] is a path
    std::vector<std::string> set_env;    // "NAME=value", replacing inherited values
    std::vector<std::string> unset_env;  // names removed from the inherited environment
    std::filesystem::path stdout_file;   // empty: /dev/null
    std::filesystem::path stderr_file;   // empty: into the standard output's file
    bool own_process_group = false;
  };

  // Throws std::runtime_error when the program cannot be started.
  explicit ChildProcess(const Options& options);
  static Result<std::unique_ptr<ChildProcess>> start(const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return m_pid; }
  bool running();
  // Waits for the end however long it takes; the raw wait status.
  int wait();
  // The exit status (128 + the signal for a killed child), or nullopt when it
  // still runs once `guard` has passed. The guard only stops a hang.
  std::optional<int> wait_exit(std::chrono::steady_clock::duration guard);

  std::string stdout_text() const;
  std::string stderr_text() const;
  // The complete lines written to standard output so far.
  std::vector<std::string> stdout_lines() const;
  // Polls until a complete output line satisfies `match` (true) or the process
  // ended or `guard` passed (false). The guard only stops a hang.
  bool wait_for_line(const std::function<bool(const std::string&)>& match, std::chrono::steady_clock::duration guard);

 private:
  void poll();
  pid_t m_pid = -1;
  bool m_group = false;
  std::optional<int> m_raw_status;
  std::filesystem::path m_stdout;
  std::filesystem::path m_stderr;
};

// This process's environment with `set_env` ("NAME=value") replacing or adding
// entries and the `unset_env` names taken out.
std::vector<std::string> environment_with(const std::vector<std::string>& set_env,
                                          const std::vector<std::string>& unset_env = {});

}  // namespace vantel::test
