// Linux only: namespaces and Linux's process interfaces.
#pragma once
// Runs the real installer against the vendor stand-in: both inside
// tools/vendor-standin/sandbox.sh (private mount and network namespaces, so the
// compiled-in 127.0.0.1:18080 is this run's own and /Applications, /Volumes are
// the run's directories), under a private Xvfb, with the fake macOS tools first
// on PATH. Header-only: every e2e test program includes it.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/result.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "window_support/xvfb_server.hpp"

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

using test::ChildProcess;
using test::read_file;
using test::write_bytes;

// The complete lines of a file another process is still writing.
inline std::vector<std::string> file_lines(const fs::path& path) { return test::complete_lines(read_file(path)); }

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
  auto cache = test::read_bytes(binary_dir() / "CMakeCache.txt");
  if (!cache) return fail("no CMakeCache.txt in " + binary_dir().string());
  BuildSettings settings;
  for (const auto& line : test::split_lines(*cache)) {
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

// Starts `argv` in a process group of its own (destruction kills the whole
// group, so nothing outlives a test), with this environment changed by
// `set_env` and `unset_env`, standard output and error into `output`.
inline Result<std::unique_ptr<ChildProcess>> start_process(std::vector<std::string> argv,
                                                           std::vector<std::string> set_env, const fs::path& output,
                                                           std::vector<std::string> unset_env = {}) {
  return ChildProcess::start({.argv = std::move(argv),
                              .set_env = std::move(set_env),
                              .unset_env = std::move(unset_env),
                              .stdout_file = output,
                              .own_process_group = true});
}

// Runs a short helper program to its end; its exit status, or -1.
inline int run_to_end(const std::vector<std::string>& argv, const fs::path& output) {
  auto process = start_process(argv, {}, output);
  if (!process) return -1;
  return (*process)->wait_exit(kRunGuard).value_or(-1);
}

// One payload as the stand-in's collector recorded it.
struct CollectedReport {
  int status = 0;
  std::string content_type;
  nlohmann::ordered_json payload;
  std::chrono::system_clock::time_point received;  // by the collector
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
    report.received = std::chrono::system_clock::time_point(
        std::chrono::microseconds(entry.value("received_micros", std::int64_t{0})));
    const auto& payload = report.payload;
    if (payload.is_object() && payload.contains("events") && payload["events"].is_array() &&
        !payload["events"].empty() && payload["events"][0].is_object() && payload["events"][0].contains("params") &&
        payload["events"][0]["params"].is_object()) {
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
  InstallerRun(fs::path dir, std::unique_ptr<ChildProcess> process)
      : m_dir(std::move(dir)), m_process(std::move(process)) {}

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
#ifdef VANTEL_PAGE_IS_THE_WEBKIT_DOUBLE
    // GNUstep's windows carry no process id; the test's display has no other installer.
    std::vector<std::string> which = {"--class", "vantel_installer"};
#else
    std::vector<std::string> which = {"--pid", std::to_string(*pid)};
#endif
    auto process = start_process({close_window_path().string(), which[0], which[1]}, {"DISPLAY=" + display},
                                 m_dir / "close-window.log");
    return process && (*process)->wait_exit(kRunGuard) == 0;
  }

  // Clicks at (x, y) of the page in the installer's window with the X test
  // extension, as a user's pointer would; false when there is no window yet.
  bool click_in_window(const std::string& display, int x, int y) const {
    auto pid = installer_pid();
    if (!pid) return false;
    auto process = start_process({"/bin/sh", "-c",
                                  "window=$(xdotool search --onlyvisible --pid \"$1\" | head -n 1) && "
                                  "[ -n \"$window\" ] && xdotool mousemove --window \"$window\" \"$2\" \"$3\" click 1",
                                  "click", std::to_string(*pid), std::to_string(x), std::to_string(y)},
                                 {"DISPLAY=" + display}, m_dir / "click.log");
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
  std::unique_ptr<ChildProcess> m_process;
};

// The command line prefix that runs a program in the network namespace of
// process `pid` (a sandboxed installer's loopback network).
inline std::vector<std::string> in_network_of(pid_t pid) {
  return {"/usr/bin/nsenter", "--net=/proc/" + std::to_string(pid) + "/ns/net", "--"};
}

}  // namespace vantel::e2e
