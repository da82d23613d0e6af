#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "install/download/package_file.hpp"
#include "install/download/resume_rules.hpp"
#include "install/exit_holds.hpp"
#include "install/install_status.hpp"
#include "platform/clock.hpp"
#include "platform/result.hpp"

namespace vantel::install {

// The install flow's shared record, shared by std::shared_ptr; every access is
// one short locked section, never held across I/O. It also carries the flow's
// cancellation and the holds its report tasks put on the process exit.
class InstallState {
 public:
  // What the reports need besides the status; the page's view of the install is status().
  struct Snapshot {
    std::optional<std::string> version;
    std::optional<platform::Instant> start_time;
    bool finished = false;
    // Which run of the flow in this process the fields are of: 1 for the
    // first, 2 after the first "Try again", ...; 0 before any.
    std::int64_t attempt = 0;
  };

  // A run begins: the status as at start (checking, nothing in the file),
  // and the next attempt.
  void begin_checking();
  // Right after the version lookup: sets start_time and version, finished
  // false and the phase Downloading, all in one locked section.
  void begin_download_phase(platform::Instant start, std::string version);
  // When an attempt of the download opens the package file (bytes it holds).
  void record_transfer(std::uint64_t bytes, std::uint64_t total);
  // The download shows the share of the package in the file: the listener's
  // progress hears it first; when that fails the status stays as it was and
  // its error is handed back. Then the status is downloading with that
  // percent, bytes and total.
  Result<void> show_download_progress(std::uint64_t bytes, std::uint64_t total);
  // While waiting for the next attempt (phase retrying); nullopt once it
  // starts, which brings back the phase from before the wait.
  void set_retry_wait(std::optional<RetryWait> wait);
  // After the download: Verifying, Installing, WaitingForPassword or Opening
  // begins, with the bar full whatever the last progress said.
  void begin_install_step(InstallPhase step);
  // When a step of the flow failed for good (phase failed).
  void record_failure(Failure failure);
  // After the success report returned, whatever its outcome.
  void mark_finished();

  // Readers copy what they need under the lock and work on the copy.
  Snapshot snapshot() const;

  // The window has been asked to close: the process is about to end. A flow
  // that fails from here on (its window gone under it) is Cancelled, not a
  // failed installation; the cancel report speaks for it. Any thread.
  void note_window_closing() { m_closing = true; }
  bool window_closing() const { return m_closing; }

  // Report tasks and the flow's closing line: the exit gives them a short grace.
  const ExitHolds& exit_holds() const { return m_exit_holds; }
  // Steps that change the user's system: the exit waits for them first, without
  // the reports' short grace, since a copy cut off half way would leave
  // /Applications without the application.
  const ExitHolds& system_changes() const { return m_system_changes; }

  // What the last download left in its file, for the next run ("Try again").
  void remember_download(DownloadLeft left);
  std::optional<DownloadLeft> download_left() const;
  // The package file at `path`, kept with its descriptor for every later run
  // of the process; a new one when the path differs from the kept one's. Only
  // the running flow uses it (one flow at a time), so the reference stays
  // valid while that flow runs.
  PackageFile& package_file(const std::filesystem::path& path);

  // The application a finished installation put in place but could not open,
  // for "Open Vantel"; empty otherwise.
  void set_installed_app(std::string path);
  std::string installed_app() const;

  // Hears the changes on the thread that made them and outside the lock.
  // The flow's own thread is the only writer, so the listener hears them in
  // order. Set it before the flow starts.
  struct StatusListener {
    // A share of the package to show, before the status that carries it.
    std::function<Result<void>(double percent)> progress;
    // Every status that differs from the one before.
    std::function<void(const InstallStatus&)> status;
  };
  void set_listener(StatusListener listener);
  InstallStatus status() const;

  // "Quit Vantel" while the application to be replaced runs: noted by the
  // page's command, taken (and cleared) by the waiting install. Any thread.
  void request_app_quit() { m_app_quit_requested = true; }
  bool take_app_quit_request() { return m_app_quit_requested.exchange(false); }

  // One flow at a time: false while another flow runs. end_flow ends the one
  // that began.
  bool try_begin_flow();
  void end_flow();

 private:
  void change_status(const std::function<void(InstallStatus&)>& change);

  mutable std::mutex m_mutex;
  Snapshot m_fields;
  InstallStatus m_status;
  std::optional<DownloadLeft> m_download_left;
  std::unique_ptr<PackageFile> m_package_file;
  std::string m_installed_app;
  InstallPhase m_phase_before_retry = InstallPhase::Checking;
  StatusListener m_listener;
  bool m_flow_running = false;
  // std::stop_source would say the same, but macOS's libc++ lacks it.
  std::atomic<bool> m_closing{false};
  std::atomic<bool> m_app_quit_requested{false};
  ExitHolds m_exit_holds;
  ExitHolds m_system_changes;
};

using SharedInstallState = std::shared_ptr<InstallState>;

}  // namespace vantel::install
