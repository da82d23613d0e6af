/*
 * Starts a program with an adjusted copy of the current environment and follows it through two
 * output files and its wait status. Output goes to files instead of pipes, so the child never
 * blocks on an unread pipe and its text can be read again after it ended. The waits poll every 50
 * ms, and once m_raw_status is set the child has been reaped: its pid may belong to another
 * process and must not be signalled again.
 */
#include "window_support/window_child.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace vantel::test {

namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Cuts at the first '=', so "A=b=c" gives "A"; an entry without '=' is its own name.
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

WindowChild::WindowChild(const Options& options)
    : m_stdout(options.directory / "stdout.txt"), m_stderr(options.directory / "stderr.txt") {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    auto name = name_of(text);
    auto named = [&](const std::string& other) { return name_of(other) == name; };
    if (std::ranges::find(options.unset_env, name) != options.unset_env.end()) continue;
    // Drop the inherited entry, or the child would get the name twice: with "HOME=/x" in set_env,
    // the old HOME goes here and the new one is appended below.
    if (std::ranges::any_of(options.set_env, named)) continue;
    env.push_back(text);
  }
  env.insert(env.end(), options.set_env.begin(), options.set_env.end());

  std::vector<char*> argv;
  for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers reach into the strings of `env`, which must not change until the spawn is done.
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, m_stdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, m_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly, so errno is not consulted.
  if (error != 0) throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(error));
}

WindowChild::~WindowChild() {
  if (m_raw_status || m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string WindowChild::stdout_text() const { return read_all(m_stdout); }
std::string WindowChild::stderr_text() const { return read_all(m_stderr); }

std::vector<std::string> WindowChild::stdout_lines() const {
  std::string text = stdout_text();
  std::vector<std::string> lines;
  size_t start = 0;
  // Only text up to a newline counts: "a\nb" gives just "a", as the child may still be writing the
  // rest.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

bool WindowChild::poll_exit() {
  if (m_raw_status) return true;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_raw_status = status;
  return m_raw_status.has_value();
}

bool WindowChild::wait_for_line(const std::function<bool(const std::string&)>& match, std::chrono::seconds guard) {
  auto deadline = std::chrono::steady_clock::now() + guard;
  while (true) {
    // Read before checking the exit so the last lines of an ended child count.
    bool ended = poll_exit();
    // The exit was polled before this read, so a miss after the end is final. A child ending in
    // between gets one more pass.
    if (std::ranges::any_of(stdout_lines(), match)) return true;
    if (ended || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<int> WindowChild::wait_exit(std::chrono::seconds guard) {
  auto deadline = std::chrono::steady_clock::now() + guard;
  while (!poll_exit()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // The blocking wait after the kill reaps the child and stores its status, which keeps the
      // destructor from signalling the pid again.
      kill(m_pid, SIGKILL);
      int status = 0;
      while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
      }
      m_raw_status = status;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!WIFEXITED(*m_raw_status)) return std::nullopt;
  return WEXITSTATUS(*m_raw_status);
}

}  // namespace vantel::test
