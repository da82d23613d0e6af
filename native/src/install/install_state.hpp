#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "install/exit_holds.hpp"
#include "install/transfer_status.hpp"
#include "platform/clock.hpp"

namespace vantel {

// The install flow's shared record, shared by std::shared_ptr; every access is
// one short locked section, never held across I/O. It also carries the flow's
// cancellation and the holds its report tasks put on the process exit.
class InstallState {
 public:
  struct Snapshot {
    std::optional<double> progress;
    std::optional<std::string> version;
    std::optional<platform::Instant> start_time;
    bool finished = false;
    TransferStatus transfer;
  };

  // Right after the version lookup: sets start_time and version, progress 0.0,
  // finished false, all in one locked section.
  void begin_download_phase(platform::Instant start, std::string version);
  // After each download_progress event that was sent.
  void record_progress(double percent);
  // The same, with the bytes in the file and the package length.
  void record_progress(double percent, std::uint64_t bytes, std::uint64_t total);
  // After the success report returned, whatever its outcome.
  void mark_finished();

  // When an attempt of the download opens the package file (bytes it holds).
  void record_transfer(std::uint64_t bytes, std::uint64_t total);
  // While waiting for the next attempt; nullopt once it starts.
  void set_retry_wait(std::optional<RetryWait> wait);
  // When the lookup or the download failed for good.
  void record_failure(Failure failure);

  // Called after every change above, outside the lock, on the thread that
  // made it; it may read snapshot(). Set it before the flow starts.
  void set_listener(std::function<void()> on_change);

  // Readers copy what they need under the lock and work on the copy.
  Snapshot snapshot() const;

  // The window has been asked to close: the process is about to end. A flow
  // that fails from here on (its window gone under it) is not a failed
  // installation; the cancel report speaks for it. Any thread.
  void note_window_closing() { m_closing = true; }
  bool window_closing() const { return m_closing; }

  // Report tasks and the flow's closing line: the exit gives them a short grace.
  const ExitHolds& exit_holds() const { return m_exit_holds; }
  // Steps that change the user's system: the exit waits for them first, without
  // the reports' short grace, since a copy cut off half way would leave
  // /Applications without the application.
  const ExitHolds& system_changes() const { return m_system_changes; }

 private:
  void notify() const;

  mutable std::mutex m_mutex;
  Snapshot m_fields;
  std::function<void()> m_listener;
  // std::stop_source would say the same, but macOS's libc++ lacks it.
  std::atomic<bool> m_closing{false};
  ExitHolds m_exit_holds;
  ExitHolds m_system_changes;
};

using SharedInstallState = std::shared_ptr<InstallState>;

}  // namespace vantel
