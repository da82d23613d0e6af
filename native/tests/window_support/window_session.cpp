// Linux only: Xvfb and a recording xdg-open.
#include "window_support/window_session.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "support/files.hpp"

namespace vantel::test {

namespace fs = std::filesystem;

namespace {

// Parses without exceptions, so a malformed line is merely no report. Non-objects such as "REPORT
// 5" are refused too, because the callers look up keys.
std::optional<nlohmann::json> report_of(const std::string& line) {
  static constexpr std::string_view kPrefix = "REPORT ";
  if (!line.starts_with(kPrefix)) return std::nullopt;
  auto report = nlohmann::json::parse(line.substr(kPrefix.size()), nullptr, false);
  if (report.is_discarded() || !report.is_object()) return std::nullopt;
  return report;
}

}  // namespace

WindowSession::WindowSession(std::vector<std::string> argv) {
  // Members are built in declaration order, so the scratch directory and Xvfb exist by now. The
  // child comes last and is destroyed first, before its display and files.
  if (m_xvfb.display().empty()) throw std::runtime_error(m_xvfb.error());
  const auto bin = m_dir / "bin";
  const auto runtime = m_dir / "runtime";
  fs::create_directories(bin);
  fs::create_directories(runtime);
  // XDG_RUNTIME_DIR must be accessible to its owner alone (mode 0700).
  fs::permissions(runtime, fs::perms::owner_all);
  for (const char* name : {"home", "config", "tmp"}) fs::create_directories(m_dir / name);
  {
    // The inner scope closes the script, and so writes it out, before it is made executable and
    // the child can call it.
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (m_dir / "opened.txt").string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

  // The scratch bin goes in front of this PATH, so the fake xdg-open is found before a real one.
  const char* path = std::getenv("PATH");
  ChildProcess::Options options;
  options.argv = std::move(argv);
  options.stdout_file = m_dir / "stdout.txt";
  options.stderr_file = m_dir / "stderr.txt";
  options.set_env = {
      "DISPLAY=" + m_xvfb.display(),
      "GDK_BACKEND=x11",
      "NO_AT_BRIDGE=1",
      "XDG_RUNTIME_DIR=" + runtime.string(),
      "HOME=" + (m_dir / "home").string(),
      "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
      "TMPDIR=" + (m_dir / "tmp").string(),
      "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"),
  };
  options.unset_env = {"WAYLAND_DISPLAY"};
  m_child = std::make_unique<ChildProcess>(options);
}

// The script appends one line per call, so repeated addresses stay and keep their order.
std::vector<std::string> WindowSession::opened_addresses() const {
  return split_lines(read_file(m_dir / "opened.txt"));
}

std::string WindowSession::output() const {
  auto text = m_child->stdout_text();
  // The busy scenarios write many worker lines; keep failure messages short.
  if (text.size() > 20000) text = "..." + text.substr(text.size() - 20000);
  return "--- stdout\n" + text + "--- stderr\n" + m_child->stderr_text();
}

std::map<std::string, nlohmann::json> WindowSession::reports() const {
  std::map<std::string, nlohmann::json> found;
  for (const auto& line : m_child->stdout_lines()) {
    // A later report of the same name replaces the earlier one; a missing "value" becomes null.
    if (auto report = report_of(line)) found[report->value("name", "")] = (*report)["value"];
  }
  return found;
}

bool WindowSession::wait_for_report(const std::string& name) {
  return m_child->wait_for_line(
      [&](const std::string& line) {
        auto report = report_of(line);
        // A page_error also ends the wait, so a broken page does not use up the whole guard. True
        // therefore does not prove that `name` arrived; reports() tells which one did.
        return report && (report->value("name", "") == name || report->value("name", "") == "page_error");
      },
      kWindowGuard);
}

}  // namespace vantel::test
