#include "platform/process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

extern char** environ;

namespace vantel::platform {
namespace {

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// Both ends close-on-exec, so a child only ever holds the end it is given by dup2.
Result<Pipe> open_pipe() {
  int fds[2];
  if (::pipe(fds) != 0) return fail(last_os_error_text());
  Pipe pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
  for (int fd : fds) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return fail(last_os_error_text());
  }
  return pipe;
}

// Every child reads its standard input from /dev/null: none of them has
// anything to ask the user there, and none may wait on it.
class FileActions {
 public:
  FileActions() {
    m_error = ::posix_spawn_file_actions_init(&m_actions);
    open_read_only(STDIN_FILENO, "/dev/null");
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() {
    if (m_error == 0) ::posix_spawn_file_actions_destroy(&m_actions);
  }
  // The first failure of init or of any added action; 0 when all succeeded.
  int error() const { return m_error; }
  void open_read_only(int fd, const char* path) {
    if (m_error == 0) m_error = ::posix_spawn_file_actions_addopen(&m_actions, fd, path, O_RDONLY, 0);
  }
  void dup2(int from, int to) {
    if (m_error == 0) m_error = ::posix_spawn_file_actions_adddup2(&m_actions, from, to);
  }
  // The child's `fd` is the parent's own. Only needed where descriptors are
  // closed unless an action names them (Darwin); a closed one stays closed.
  void keep(int fd) {
#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
    if (m_error == 0 && ::fcntl(fd, F_GETFD) != -1) {
      m_error = ::posix_spawn_file_actions_addinherit_np(&m_actions, fd);
    }
#else
    (void)fd;
#endif
  }
  const posix_spawn_file_actions_t* get() const { return &m_actions; }

 private:
  posix_spawn_file_actions_t m_actions;
  int m_error = 0;
};

// Ignored signals would otherwise stay ignored across exec (a child that ignores
// SIGPIPE misbehaves in pipelines), and a blocked mask would be inherited. The
// child leads a process group of its own, so that a limit that runs out ends
// what it started too (a script's sleep, say).
class DefaultSignals {
 public:
  DefaultSignals() {
    m_error = ::posix_spawnattr_init(&m_attributes);
    if (m_error != 0) return;
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigemptyset(&none);
    if (m_error == 0) m_error = ::posix_spawnattr_setsigdefault(&m_attributes, &all);
    if (m_error == 0) m_error = ::posix_spawnattr_setsigmask(&m_attributes, &none);
    if (m_error == 0) m_error = ::posix_spawnattr_setpgroup(&m_attributes, 0);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP;
#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
    // Darwin hands a child every descriptor not marked close-on-exec; with
    // this it gets only those the file actions name.
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
    if (m_error == 0) m_error = ::posix_spawnattr_setflags(&m_attributes, flags);
  }
  DefaultSignals(const DefaultSignals&) = delete;
  DefaultSignals& operator=(const DefaultSignals&) = delete;
  ~DefaultSignals() { ::posix_spawnattr_destroy(&m_attributes); }
  int error() const { return m_error; }
  const posix_spawnattr_t* get() const { return &m_attributes; }

 private:
  posix_spawnattr_t m_attributes;
  int m_error = 0;
};

// Every child from its start until it is reaped, so that the exit can end the
// ones still running. A child's pid stays its own until it is reaped, and both
// the reaping and the ending happen under the lock: a signal never reaches a
// process that took over a reaped child's number.
struct RunningChildren {
  std::mutex mutex;
  std::set<pid_t> pids;
  bool ended = false;  // the exit has begun: no new child
};

RunningChildren& running_children() {
  // Never destroyed: the exit may come while other threads still run children.
  static auto* children = new RunningChildren;
  return *children;
}

ExitStatus status_of(int status) {
  if (WIFSIGNALED(status)) return ExitStatus{.exited = false, .code = WTERMSIG(status)};
  return ExitStatus{.exited = true, .code = WEXITSTATUS(status)};
}

// waitpid with WNOHANG that forgets the child in the same step as it reaps it.
pid_t reap_if_ended(pid_t pid, int& status) {
  RunningChildren& children = running_children();
  std::lock_guard lock(children.mutex);
  const pid_t ended = ::waitpid(pid, &status, WNOHANG);
  if (ended == pid) children.pids.erase(pid);
  return ended;
}

Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& args, const FileActions& actions) {
  if (actions.error() != 0) return fail(os_error_text(actions.error()));
  DefaultSignals attributes;
  if (attributes.error() != 0) return fail(os_error_text(attributes.error()));
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  RunningChildren& children = running_children();
  // Started and listed in one step, so the exit's ending misses none.
  std::lock_guard lock(children.mutex);
  if (children.ended) return fail(os_error_text(ECANCELED));
  const int error = ::posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  if (error != 0) return fail(os_error_text(error));
  children.pids.insert(pid);
  return pid;
}

Result<ExitStatus> wait_for(pid_t pid) {
  // Waited for without reaping, then reaped under the registry's lock.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) return fail(last_os_error_text());
  }
  for (;;) {
    int status = 0;
    const pid_t ended = reap_if_ended(pid, status);
    if (ended == pid) return status_of(status);
    if (ended < 0 && errno != EINTR) return fail(last_os_error_text());
  }
}

// Ends the child and everything in its process group, then reaps it.
Result<ExitStatus> kill_and_reap(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);  // in case it left its group
  return wait_for(pid);
}

using Clock = std::chrono::steady_clock;

// Waits for the child until `deadline`; past it, ends the child and its group
// and sets `timed_out`.
Result<ExitStatus> wait_until(pid_t pid, Clock::time_point deadline, bool& timed_out) {
  for (;;) {
    int status = 0;
    const pid_t ended = reap_if_ended(pid, status);
    if (ended == pid) return status_of(status);
    if (ended < 0 && errno != EINTR) return fail(last_os_error_text());
    if (Clock::now() >= deadline) {
      timed_out = true;
      return kill_and_reap(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Milliseconds for poll until `deadline`, at least 0.
int poll_timeout(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Reads both pipes until both reach end of file or the deadline passes (false
// then); reading them together keeps a child that fills one pipe from
// blocking while the other is drained.
Result<bool> drain(int out_fd, std::string& out, int err_fd, std::string& err, Clock::time_point deadline) {
  pollfd fds[2] = {{.fd = out_fd, .events = POLLIN, .revents = 0}, {.fd = err_fd, .events = POLLIN, .revents = 0}};
  std::string* sinks[2] = {&out, &err};
  std::string failure;
  char buffer[16384];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (Clock::now() >= deadline) return false;
    const int ready = ::poll(fds, 2, poll_timeout(deadline));
    if (ready == 0) continue;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        if (got < 0 && failure.empty()) failure = last_os_error_text();
        fds[i].fd = -1;  // poll skips negative descriptors
      }
    }
  }
  if (!failure.empty()) return fail(std::move(failure));
  return true;
}

}  // namespace

void end_running_children() {
  RunningChildren& children = running_children();
  std::lock_guard lock(children.mutex);
  children.ended = true;
  for (const pid_t pid : children.pids) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);  // in case it left its group
  }
}

std::string describe_exit_status(const ExitStatus& status) {
  if (status.exited) return "exit status: " + std::to_string(status.code);
  const char* name = ::strsignal(status.code);
  return "signal: " + std::to_string(status.code) + " (" + (name != nullptr ? name : "unknown") + ")";
}

Result<ExitStatus> run_to_completion(const std::string& program, const std::vector<std::string>& args) {
  FileActions actions;
  actions.keep(STDOUT_FILENO);
  actions.keep(STDERR_FILENO);
  auto pid = spawn(program, args, actions);
  if (!pid) return fail(std::move(pid.error()));
  return wait_for(*pid);
}

Result<CapturedRun> run_captured(const std::string& program, const std::vector<std::string>& args,
                                 std::chrono::milliseconds limit) {
  auto out = open_pipe();
  if (!out) return fail(std::move(out.error()));
  auto err = open_pipe();
  if (!err) return fail(std::move(err.error()));
  FileActions actions;
  actions.dup2(out->write_end.get(), STDOUT_FILENO);
  actions.dup2(err->write_end.get(), STDERR_FILENO);
  const auto deadline = Clock::now() + limit;
  auto pid = spawn(program, args, actions);
  if (!pid) return fail(std::move(pid.error()));
  // Only the child may hold the write ends now, or end of file never comes.
  out->write_end.reset();
  err->write_end.reset();

  CapturedRun run;
  auto drained = drain(out->read_end.get(), run.standard_output, err->read_end.get(), run.standard_error, deadline);
  out->read_end.reset();
  err->read_end.reset();
  if (!drained) {
    (void)kill_and_reap(*pid);
    return fail(std::move(drained.error()));
  }
  // A child may close both pipes long before it ends.
  auto status = wait_until(*pid, deadline, run.timed_out);
  if (!status) return fail(std::move(status.error()));
  run.status = *status;
  return run;
}

Result<WatchedRun> run_watched(const std::string& program, const std::vector<std::string>& args,
                               std::chrono::milliseconds limit) {
  auto err = open_pipe();
  if (!err) return fail(std::move(err.error()));
  FileActions actions;
  actions.keep(STDOUT_FILENO);
  actions.dup2(err->write_end.get(), STDERR_FILENO);
  const auto deadline = Clock::now() + limit;
  auto pid = spawn(program, args, actions);
  if (!pid) return fail(std::move(pid.error()));
  err->write_end.reset();

  WatchedRun run;
  bool open = true;
  // Passes on what the child wrote and keeps its start; false at end of file.
  auto take = [&](int fd) {
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    const size_t kept = std::min(static_cast<size_t>(got), kWatchedErrorLimit - run.standard_error.size());
    run.standard_error.append(buffer, kept);
    for (ssize_t written = 0; written < got;) {
      const ssize_t now = ::write(STDERR_FILENO, buffer + written, static_cast<size_t>(got - written));
      if (now < 0 && errno == EINTR) continue;
      if (now <= 0) break;
      written += now;
    }
    return true;
  };
  // Short ticks: a grandchild may keep the pipe open after the child is gone,
  // and a child may close its standard error long before it ends.
  for (;;) {
    if (open) {
      pollfd fd{.fd = err->read_end.get(), .events = POLLIN, .revents = 0};
      if (::poll(&fd, 1, 50) > 0) open = take(fd.fd);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int status = 0;
    const pid_t ended = reap_if_ended(*pid, status);
    if (ended == *pid) {
      // What is already in the pipe, without waiting for writers left behind.
      for (int rounds = 0; open && rounds < 64; ++rounds) {
        pollfd fd{.fd = err->read_end.get(), .events = POLLIN, .revents = 0};
        if (::poll(&fd, 1, 0) <= 0) break;
        open = take(fd.fd);
      }
      run.status = status_of(status);
      return run;
    }
    if (ended < 0 && errno != EINTR) return fail(last_os_error_text());
    if (Clock::now() >= deadline) {
      auto killed = kill_and_reap(*pid);
      if (!killed) return fail(std::move(killed.error()));
      run.status = *killed;
      run.timed_out = true;
      return run;
    }
  }
}

}  // namespace vantel::platform
