#pragma once
#include <chrono>
#include <cstdint>

#include "install/install_state.hpp"
#include "platform/clock.hpp"
#include "platform/result.hpp"
#include "shell/window.hpp"

namespace vantel::install {

// Tells the page how much of the package is in the file: the
// download_progress event with the percentage, and the same value in `state`
// (its progress and status). At most one event per 200 ms plus the one for the
// last byte; a value held back by that rule (the end of a burst, a stall
// after it) goes as soon as its 200 ms are up, so what is shown is never older.
// Errors are the flow's text for an event that could not be sent. The 200 ms
// are counted, and waited, on `clock`. One thread.
class ProgressEvents {
 public:
  ProgressEvents(shell::Window& window, InstallState& state, platform::Clock& clock)
      : m_window(window), m_state(state), m_clock(clock), m_last_emission(clock.now()) {}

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

  shell::Window& m_window;
  InstallState& m_state;
  platform::Clock& m_clock;
  platform::Instant m_last_emission;
  std::uint64_t m_bytes = 0;
  std::uint64_t m_total = 0;
  double m_sent = 0.0;  // the download phase begins at 0
  bool m_held = false;
};

}  // namespace vantel::install
