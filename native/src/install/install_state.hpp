#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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
  };

  // Right after the version lookup: sets start_time and version, progress 0.0,
  // finished false, all in one locked section.
  void begin_download_phase(platform::Instant start, std::string version);
  // After each download_progress event that was sent.
  void record_progress(double percent);
  // After the success report returned, whatever its outcome.
  void mark_finished();

  // Readers copy what they need under the lock and work on the copy.
  Snapshot snapshot() const;

 private:
  mutable std::mutex m_mutex;
  Snapshot m_fields;
};

using SharedInstallState = std::shared_ptr<InstallState>;

}  // namespace vantel
