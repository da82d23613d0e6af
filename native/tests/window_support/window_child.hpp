#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantel::test {

// A program under test in a child process, its standard output and error each
// going to a file in `directory`. Killed on destruction if still running.
class WindowChild {
 public:
  struct Options {
    std::vector<std::string> argv;  // argv[0] is a path
    std::vector<std::string> set_env;    // "NAME=value", replacing inherited values
    std::vector<std::string> unset_env;  // names removed from the inherited environment
    std::filesystem::path directory;
  };
  explicit WindowChild(const Options& options);
  ~WindowChild();
  WindowChild(const WindowChild&) = delete;
  WindowChild& operator=(const WindowChild&) = delete;

  pid_t pid() const { return m_pid; }
  std::string stdout_text() const;
  std::string stderr_text() const;
  // The complete lines written to standard output so far.
  std::vector<std::string> stdout_lines() const;

  // Polls until a complete output line satisfies `match` (true) or the process
  // ended or `guard` passed (false). The guard only stops a hang.
  bool wait_for_line(const std::function<bool(const std::string&)>& match, std::chrono::seconds guard);
  // The exit status, or nullopt when it did not end within `guard` (it is
  // then killed) or was killed by a signal.
  std::optional<int> wait_exit(std::chrono::seconds guard);

 private:
  bool poll_exit();
  pid_t m_pid = -1;
  std::optional<int> m_raw_status;
  std::filesystem::path m_stdout;
  std::filesystem::path m_stderr;
};

}  // namespace vantel::test
