#pragma once
#include <chrono>
#include <cstdint>

#include "install/install_state.hpp"
#include "platform/clock.hpp"
#include "platform/result.hpp"

namespace vantel::install {

// Decides when the page is shown how much of the package is in the file, and
// shows it through `state` (show_download_progress). At most one value per
// 200 ms plus the one for the last byte; a value held back by that rule (the
// end of a burst, a stall after it) goes as soon as its 200 ms are up, so what
// is shown is never older. Errors are the flow's text for a value that could
// not be shown. The 200 ms are counted, and waited, on `clock`. One thread.
class ProgressEvents {
 public:
  ProgressEvents(InstallState& state, platform::Clock& clock)
      : m_state(state), m_clock(clock), m_last_emission(clock.now()) {}

  // A body stream opened: the 200 ms count from now.
  void restart_clock() { m_last_emission = m_clock.now(); }

  // The file now holds `bytes` of `total`: sent at once when due or when the
  // package is whole, else held back.
  Result<void> update(std::uint64_t bytes, std::uint64_t total);

  // Sends a held-back value once it is due; call it often while waiting for data.
  Result<void> tick();

  // Sends a held-back value now if due, or after sleeping until it is due when
  // that is within `budget`; the time slept.
  Result<std::chrono::milliseconds> send_within(std::chrono::milliseconds budget);

 private:
  std::chrono::milliseconds until_due() const;
  Result<void> send();

  InstallState& m_state;
  platform::Clock& m_clock;
  platform::Instant m_last_emission;
  std::uint64_t m_bytes = 0;
  std::uint64_t m_total = 0;
  double m_sent = 0.0;  // the download phase begins at 0
  bool m_held = false;
};

}  // namespace vantel::install
