// Linux only: pipes, namespaces and Linux's process interfaces.
#pragma once
// Runs the real installer against the vendor stand-in: both inside
// tools/vendor-standin/sandbox.sh (private mount and network namespaces, so the
// compiled-in 127.0.0.1:18080 is this run's own and /Applications, /Volumes are
// the run's directories), under a private Xvfb, with the fake macOS tools first
// on PATH. Header-only: every e2e test program includes it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/result.hpp"

extern char** environ;

namespace vantel::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Hang guards only, sized for a loaded two-core machine; no test asserts a time.
inline constexpr auto kStartGuard = 60s;
inline constexpr auto kRunGuard = 180s;
inline constexpr auto kReportGuard = 60s;

inline constexpr std::string_view kFlowStartLine = "[RUST] download_app 调用开始";

inline fs::path binary_dir() { return VANTEL_BINARY_DIR; }
inline fs::path source_dir() { return VANTEL_SOURCE_DIR; }
inline fs::path installer_path() { return binary_dir() / "vantel_installer"; }
inline fs::path standin_path() { return binary_dir() / "tools/vendor-standin/vendor_standin"; }
inline fs::path close_window_path() { return binary_dir() / "tools/vendor-standin/vantel_close_window"; }
inline fs::path sandbox_path() { return source_dir() / "tools/vendor-standin/sandbox.sh"; }
inline fs::path fake_tools_dir() { return fs::path(VANTEL_TEST_DIR) / "fake-macos-tools"; }

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The complete lines of a file another process is still writing.
inline std::vector<std::string> file_lines(const fs::path& path) {
  std::string text = read_file(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Polls `probe` until it holds or `guard` has passed; true when it held.
inline bool eventually(const std::function<bool()>& probe, Clock::duration guard) {
  auto deadline = Clock::now() + guard;
  while (!probe()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The service settings the installer under test was built with.
struct BuildSettings {
  std::string api_base;
  std::string collect_endpoint;
  std::string measurement_id;
  std::string api_secret;
  fs::path dev_resource_dir;
};

inline Result<BuildSettings> read_build_settings() {
  std::ifstream cache(binary_dir() / "CMakeCache.txt");
  if (!cache) return fail("no CMakeCache.txt in " + binary_dir().string());
  BuildSettings settings;
  for (std::string line; std::getline(cache, line);) {
    auto take = [&](std::string_view name, auto& field) {
      if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') return;
      auto equals = line.find('=');
      if (equals != std::string::npos) field = line.substr(equals + 1);
    };
    take("VANTEL_API_BASE", settings.api_base);
    take("VANTEL_COLLECT_ENDPOINT", settings.collect_endpoint);
    take("VANTEL_MEASUREMENT_ID", settings.measurement_id);
    take("VANTEL_API_SECRET", settings.api_secret);
    std::string dev_dir;
    take("VANTEL_DEV_RESOURCE_DIR", dev_dir);
    if (!dev_dir.empty()) settings.dev_resource_dir = dev_dir;
  }
  return settings;
}

// A child in a process group of its own, standard output and error into one
// file. Destruction kills the whole group, so nothing outlives a test.
class Process {
 public:
  static Result<std::unique_ptr<Process>> start(const std::vector<std::string>& argv,
                                                const std::vector<std::string>& env, const fs::path& output) {
    std::vector<char*> argv_ptrs;
    for (auto& arg : argv) argv_ptrs.push_back(const_cast<char*>(arg.c_str()));
    argv_ptrs.push_back(nullptr);
    std::vector<char*> env_ptrs;
    for (auto& entry : env) env_ptrs.push_back(const_cast<char*>(entry.c_str()));
    env_ptrs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    int error = posix_spawn(&pid, argv_ptrs[0], &actions, &attributes, argv_ptrs.data(), env_ptrs.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return fail("cannot start " + argv[0] + ": " + std::strerror(error));
    return std::unique_ptr<Process>(new Process(pid));
  }

  ~Process() {
    if (!running()) return;
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return m_pid; }

  bool running() {
    poll();
    return !m_status;
  }

  // The exit status (128 + signal for a killed child), or none when the child
  // is still running once `guard` has passed.
  std::optional<int> wait_exit(Clock::duration guard) {
    eventually([&] { return !running(); }, guard);
    return m_status;
  }

 private:
  explicit Process(pid_t pid) : m_pid(pid) {}

  void poll() {
    if (m_status) return;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }

  pid_t m_pid;
  std::optional<int> m_status;
};

// This environment with `overrides` ("NAME=value") replacing or adding entries
// and the `removed` names taken out.
inline std::vector<std::string> environment_with(const std::vector<std::string>& overrides,
                                                 const std::vector<std::string>& removed = {}) {
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    bool drop = false;
    for (auto& o : overrides) drop = drop || name_of(o) == name_of(text);
    for (auto& r : removed) drop = drop || r == name_of(text);
    if (!drop) env.emplace_back(text);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// Runs a short helper program to its end; its exit status, or -1.
inline int run_to_end(const std::vector<std::string>& argv, const fs::path& output) {
  auto process = Process::start(argv, environment_with({}), output);
  if (!process) return -1;
  return (*process)->wait_exit(kRunGuard).value_or(-1);
}

// A private X server for one test.
class Xvfb {
 public:
  static Result<std::unique_ptr<Xvfb>> start(const fs::path& log) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail("pipe failed");
    std::string display_fd = std::to_string(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The write end must survive exec for -displayfd.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                                     "1024x768x24"};
    std::vector<char*> argv_ptrs;
    for (auto& arg : argv) argv_ptrs.push_back(arg.data());
    argv_ptrs.push_back(nullptr);
    pid_t pid = 0;
    int error = posix_spawn(&pid, argv_ptrs[0], &actions, nullptr, argv_ptrs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error != 0) {
      ::close(fds[0]);
      return fail(std::string("cannot start Xvfb: ") + std::strerror(error));
    }
    auto server = std::unique_ptr<Xvfb>(new Xvfb(pid));
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return fail("Xvfb did not report its display; see " + log.string());
    server->m_display = ":" + number;
    return server;
  }
  ~Xvfb() {
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return m_display; }

 private:
  explicit Xvfb(pid_t pid) : m_pid(pid) {}
  pid_t m_pid;
  std::string m_display;
};

// One payload as the stand-in's collector recorded it.
struct CollectedReport {
  int status = 0;
  std::string content_type;
  nlohmann::ordered_json payload;
  std::string eid;
  std::string remark;
  std::string ext2;

  bool accepted() const { return status >= 200 && status < 300; }
};

inline std::vector<CollectedReport> read_collected(const fs::path& record) {
  std::vector<CollectedReport> reports;
  for (auto& line : file_lines(record)) {
    auto entry = nlohmann::ordered_json::parse(line, nullptr, false);
    if (entry.is_discarded()) continue;
    CollectedReport report;
    report.status = entry.value("status", 0);
    report.content_type = entry.value("content_type", "");
    report.payload = entry["payload"];
    const auto& payload = report.payload;
    if (payload.is_object() && payload.contains("events") && payload["events"].is_array() &&
        !payload["events"].empty() && payload["events"][0].is_object() &&
        payload["events"][0].contains("params") && payload["events"][0]["params"].is_object()) {
      const auto& params = payload["events"][0]["params"];
      auto text = [&](const char* name) {
        return params.contains(name) && params[name].is_string() ? params[name].get<std::string>() : std::string();
      };
      report.eid = text("eid");
      report.remark = text("remark");
      report.ext2 = text("ext2");
    }
    reports.push_back(std::move(report));
  }
  return reports;
}

inline std::vector<std::string> eids_of(const std::vector<CollectedReport>& reports, bool accepted_only = true) {
  std::vector<std::string> eids;
  for (auto& r : reports) {
    if (!accepted_only || r.accepted()) eids.push_back(r.eid);
  }
  return eids;
}

// One run of the installer (or of a copy of it) in its own sandbox directory.
class InstallerRun {
 public:
  InstallerRun(fs::path dir, std::unique_ptr<Process> process) : m_dir(std::move(dir)), m_process(std::move(process)) {}

  const fs::path& dir() const { return m_dir; }
  fs::path applications() const { return m_dir / "Applications"; }
  fs::path volumes() const { return m_dir / "Volumes"; }
  fs::path record() const { return m_dir / "collected.jsonl"; }
  fs::path opened_log() const { return m_dir / "opened.txt"; }

  std::vector<std::string> output_lines() const { return file_lines(m_dir / "installer.log"); }
  std::vector<std::string> standin_lines() const { return file_lines(m_dir / "standin.out"); }
  std::vector<CollectedReport> reports() const { return read_collected(record()); }

  bool has_line(std::string_view prefix) const {
    for (auto& line : output_lines()) {
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }
  bool wait_for_line(std::string_view prefix, Clock::duration guard) const {
    return eventually([&] { return has_line(prefix); }, guard);
  }
  bool wait_for_report(std::string_view eid, Clock::duration guard) const {
    return eventually(
        [&] {
          for (auto& r : reports()) {
            if (r.eid == eid) return true;
          }
          return false;
        },
        guard);
  }

  // The installer's process id, once the sandbox has started it.
  std::optional<pid_t> installer_pid() const {
    auto text = read_file(m_dir / "command.pid");
    if (text.empty()) return std::nullopt;
    return static_cast<pid_t>(std::stol(text));
  }

  // Asks the installer's window to close as the user would; false when the
  // installer has no window to close.
  bool close_window(const std::string& display) const {
    auto pid = installer_pid();
    if (!pid) return false;
    auto env = environment_with({"DISPLAY=" + display});
    auto process = Process::start({close_window_path().string(), "--pid", std::to_string(*pid)}, env,
                                  m_dir / "close-window.log");
    return process && (*process)->wait_exit(kRunGuard) == 0;
  }

  // Clicks at (x, y) of the page in the installer's window with the X test
  // extension, as a user's pointer would; false when there is no window yet.
  bool click_in_window(const std::string& display, int x, int y) const {
    auto pid = installer_pid();
    if (!pid) return false;
    auto env = environment_with({"DISPLAY=" + display});
    auto process = Process::start({"/bin/sh", "-c",
                                   "window=$(xdotool search --onlyvisible --pid \"$1\" | head -n 1) && "
                                   "[ -n \"$window\" ] && xdotool mousemove --window \"$window\" \"$2\" \"$3\" click 1",
                                   "click", std::to_string(*pid), std::to_string(x), std::to_string(y)},
                                  env, m_dir / "click.log");
    return process && (*process)->wait_exit(kRunGuard) == 0;
  }

  std::optional<int> wait_exit(Clock::duration guard = kRunGuard) { return m_process->wait_exit(guard); }
  bool running() { return m_process->running(); }

  // Everything worth reading when a run went wrong.
  std::string diagnostics() const {
    return "--- installer output\n" + read_file(m_dir / "installer.log") + "--- stand-in output\n" +
           read_file(m_dir / "standin.out");
  }

 private:
  fs::path m_dir;
  std::unique_ptr<Process> m_process;
};

}  // namespace vantel::e2e
