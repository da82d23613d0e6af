#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "install/transfer_status.hpp"
#include "platform/clock.hpp"

namespace vantel {

// The install flow's shared record. One instance per process, shared by
// std::shared_ptr; every access is one short locked section, never held across I/O.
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

 private:
  void notify() const;

  mutable std::mutex m_mutex;
  Snapshot m_fields;
  std::function<void()> m_listener;
};

using SharedInstallState = std::shared_ptr<InstallState>;

}  // namespace vantel
