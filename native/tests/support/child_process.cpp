/*
 * Starts a program with posix_spawn, its output sent to files, and tracks it until it is reaped.
 * poll() and wait() store the raw status in m_raw_status, and once it is set no method uses the
 * pid for waiting or killing again. Waiting for a line means rereading the output file every 50
 * ms, so without a stdout_file no line is ever found.
 */
#include "support/child_process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

#include "support/files.hpp"

extern char** environ;

namespace vantel::test {

namespace {

// "PATH=/bin" gives "PATH"; an entry without '=' is all name, because find returns npos.
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

// Inherited entries named in either list are dropped first, then set_env is appended whole, so a
// name in both lists ends up set.
std::vector<std::string> environment_with(const std::vector<std::string>& set_env,
                                          const std::vector<std::string>& unset_env) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto name = name_of(text);
    if (std::ranges::find(unset_env, name) != unset_env.end()) continue;
    if (std::ranges::any_of(set_env, [&](const std::string& other) { return name_of(other) == name; })) continue;
    env.emplace_back(text);
  }
  env.insert(env.end(), set_env.begin(), set_env.end());
  return env;
}

ChildProcess::ChildProcess(const Options& options)
    : m_group(options.own_process_group), m_stdout(options.stdout_file), m_stderr(options.stderr_file) {
  auto env = environment_with(options.set_env, options.unset_env);
  std::vector<char*> argv;
  for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // envp points into the strings of env, so env must stay unchanged until posix_spawn returns.
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (m_stdout.empty())
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 1, m_stdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so descriptor 1 already has its target and the
  // dup2 sends errors there too.
  if (m_stderr.empty())
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, m_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (m_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child leader of a new group whose id is its own pid; the destructor's kill
    // on the negated pid relies on this.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  // The error number is the return value, not errno. argv[0] is taken as a path, with no search
  // through PATH.
  const int error = posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    m_pid = -1;
    throw std::runtime_error("cannot start " + options.argv.front() + ": " + std::strerror(error));
  }
}

Result<std::unique_ptr<ChildProcess>> ChildProcess::start(const Options& options) {
  try {
    return std::make_unique<ChildProcess>(options);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

ChildProcess::~ChildProcess() {
  // A stored status means the child was reaped and its pid may since belong to another process, so
  // it must not be signalled.
  if (m_pid <= 0 || m_raw_status) return;
  ::kill(m_group ? -m_pid : m_pid, SIGKILL);
  int status = 0;
  // Reaps the killed child so that no zombie stays; an interrupted wait is repeated.
  while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void ChildProcess::poll() {
  if (m_raw_status) return;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs, which leaves the status unset.
  if (::waitpid(m_pid, &status, WNOHANG) == m_pid) m_raw_status = status;
}

bool ChildProcess::running() {
  poll();
  return !m_raw_status;
}

int ChildProcess::wait() {
  int status = 0;
  while (!m_raw_status) {
    if (::waitpid(m_pid, &status, 0) == m_pid) {
      m_raw_status = status;
    } else if (errno != EINTR) {
      throw std::runtime_error("waitpid failed: " + std::string(std::strerror(errno)));
    }
  }
  return *m_raw_status;
}

std::optional<int> ChildProcess::wait_exit(std::chrono::steady_clock::duration guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (running()) {
    // Checked after running(), so even a zero guard looks at the child once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const int status = *m_raw_status;
  // A child that exits with 3 gives 3; one killed by SIGKILL (9) gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ChildProcess::stdout_text() const { return read_file(m_stdout); }
std::string ChildProcess::stderr_text() const { return read_file(m_stderr); }
std::vector<std::string> ChildProcess::stdout_lines() const { return complete_lines(stdout_text()); }

bool ChildProcess::wait_for_line(const std::function<bool(const std::string&)>& match,
                                 std::chrono::steady_clock::duration guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (true) {
    // Read after checking the exit so the last lines of an ended child count.
    const bool ended = !running();
    if (std::ranges::any_of(stdout_lines(), match)) return true;
    if (ended || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace vantel::test
