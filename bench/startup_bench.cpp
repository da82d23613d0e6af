// Start-up benchmark driver. Starts the stand-in once, then runs each program
// in turn, alternating which goes first, and reports per run:
//   <label> version_ms=<exec to the version request at the stand-in>
//           paint_ms=<exec to the first paint line of VANTEL_PAINT_PROBE>
// Each program is killed (with its process group) once both are seen. A
// program's standard error goes to startup-<label>.err in the working
// directory; a failed run's output is copied to our standard error.
//   startup_bench <runs> <label>=<program> [<program arg>...] , <label>=... , -- <stand-in command...>
// Needs DISPLAY; the caller provides a private network namespace (the
// stand-in's port is the one the installer was built with).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kGuardMs = 60000;    // hang guard only
constexpr size_t kKeptLines = 30;  // of a failed run's output, for the report
constexpr std::string_view kPaintPrefix = "[PROBE] first paint, monotonic_ns=";
constexpr std::string_view kVersionPrefix = "GET /api/new-version";

long long now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Program {
  std::string label;
  std::vector<std::string> argv;
};

// Whole lines from a pipe; the child writes, we only read.
class LineReader {
 public:
  explicit LineReader(int fd) : m_fd(fd) {}
  int fd() const { return m_fd; }
  // Reads what is there (after poll said so); false at end of file.
  bool fill() {
    char buffer[4096];
    const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
    if (got <= 0) return got < 0 && errno == EINTR;
    m_pending.append(buffer, static_cast<size_t>(got));
    return true;
  }
  std::optional<std::string> next_line() {
    const size_t end = m_pending.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    return line;
  }

 private:
  int m_fd;
  std::string m_pending;
};

struct Child {
  pid_t pid = -1;
  int out = -1;
};

// stdout to a pipe, stderr to `error_file`, in a process group of its own.
std::optional<Child> spawn(const std::vector<std::string>& argv, bool own_group, const char* error_file) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe_fds[1]);
  if (failed != 0) {
    ::close(pipe_fds[0]);
    return std::nullopt;
  }
  return Child{pid, pipe_fds[0]};
}

void drain(LineReader& reader) {
  pollfd fd{reader.fd(), POLLIN, 0};
  while (::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) && reader.fill()) {
    while (reader.next_line()) {
    }
  }
}

struct Timing {
  double version_ms = -1;
  double paint_ms = -1;
  std::vector<std::string> tail;  // the program's last output lines
};

// The timings, or the run's output when either is missing.
Timing measure(const Program& program, LineReader& standin, const std::string& error_file) {
  drain(standin);
  const long long started = now_ns();
  Timing timing;
  auto child = spawn(program.argv, true, error_file.c_str());
  if (!child) return timing;
  LineReader output(child->out);
  bool output_open = true;
  while (timing.version_ms < 0 || timing.paint_ms < 0) {
    const double waited_ms = static_cast<double>(now_ns() - started) / 1e6;
    if (waited_ms > kGuardMs) break;
    pollfd fds[2] = {{standin.fd(), POLLIN, 0}, {output_open ? output.fd() : -1, POLLIN, 0}};
    if (::poll(fds, 2, 1000) <= 0) continue;
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      const long long seen = now_ns();
      if (!standin.fill()) break;  // the stand-in is gone
      while (auto line = standin.next_line()) {
        if (line->starts_with(kVersionPrefix) && timing.version_ms < 0)
          timing.version_ms = static_cast<double>(seen - started) / 1e6;
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      if (!output.fill()) output_open = false;
      while (auto line = output.next_line()) {
        if (line->starts_with(kPaintPrefix) && timing.paint_ms < 0)
          timing.paint_ms = static_cast<double>(std::atoll(line->c_str() + kPaintPrefix.size()) - started) / 1e6;
        timing.tail.push_back(std::move(*line));
        if (timing.tail.size() > kKeptLines) timing.tail.erase(timing.tail.begin());
      }
    }
  }
  ::kill(-child->pid, SIGKILL);
  ::waitpid(child->pid, nullptr, 0);
  ::close(child->out);
  return timing;
}

int usage() {
  std::fprintf(stderr,
               "usage: startup_bench <runs> <label>=<program> [args...] [, <label>=<program> ...] -- <stand-in...>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return usage();
  const int runs = std::atoi(argv[1]);
  std::vector<Program> programs;
  std::vector<std::string> standin_argv;
  int i = 2;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view arg = argv[i];
    if (arg == ",") continue;
    if (programs.empty() || std::string_view(argv[i - 1]) == ",") {
      const size_t equals = arg.find('=');
      if (equals == std::string_view::npos) return usage();
      programs.push_back({std::string(arg.substr(0, equals)), {std::string(arg.substr(equals + 1))}});
    } else {
      programs.back().argv.emplace_back(arg);
    }
  }
  for (++i; i < argc; ++i) standin_argv.emplace_back(argv[i]);
  if (runs <= 0 || programs.empty() || standin_argv.empty()) return usage();

  std::signal(SIGPIPE, SIG_IGN);
  auto standin_child = spawn(standin_argv, false, "/dev/null");
  if (!standin_child) {
    std::fprintf(stderr, "startup_bench: cannot start %s\n", standin_argv[0].c_str());
    return 1;
  }
  LineReader standin(standin_child->out);
  bool listening = false;
  const long long started = now_ns();
  while (!listening && now_ns() - started < 30LL * 1000000000LL) {
    pollfd fd{standin.fd(), POLLIN, 0};
    if (::poll(&fd, 1, 1000) <= 0) continue;
    if (!standin.fill()) break;
    while (auto line = standin.next_line()) listening = listening || line->starts_with("vendor-standin listening on");
  }
  int status = 0;
  if (!listening) {
    std::fprintf(stderr, "startup_bench: the stand-in did not start\n");
    status = 1;
  }
  for (int run = 0; run < runs && status == 0; ++run) {
    for (size_t k = 0; k < programs.size(); ++k) {
      // Alternate the order so that neither side always runs on a warmer machine.
      const auto& program = programs[run % 2 == 0 ? k : programs.size() - 1 - k];
      const std::string error_file = "startup-" + program.label + ".err";
      const auto timing = measure(program, standin, error_file);
      if (timing.version_ms < 0 || timing.paint_ms < 0) {
        std::printf("%s failed:%s%s\n", program.label.c_str(), timing.version_ms < 0 ? " no version request" : "",
                    timing.paint_ms < 0 ? " no first paint" : "");
        std::fflush(stdout);
        std::fprintf(stderr, "== %s, run %d: its last output lines, then its standard error (%s)\n",
                     program.label.c_str(), run + 1, error_file.c_str());
        for (const auto& line : timing.tail) std::fprintf(stderr, "%s\n", line.c_str());
        if (FILE* errors = std::fopen(error_file.c_str(), "r")) {
          char buffer[4096];
          while (size_t got = std::fread(buffer, 1, sizeof buffer, errors)) std::fwrite(buffer, 1, got, stderr);
          std::fclose(errors);
        }
        continue;
      }
      std::printf("%s version_ms=%.1f paint_ms=%.1f\n", program.label.c_str(), timing.version_ms, timing.paint_ms);
      std::fflush(stdout);
    }
  }
  ::kill(standin_child->pid, SIGTERM);
  ::waitpid(standin_child->pid, nullptr, 0);
  return status;
}
