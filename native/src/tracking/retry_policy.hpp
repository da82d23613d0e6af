#pragma once
#include <chrono>

#include "platform/http_client.hpp"

namespace vantel::tracking {

// How one report is delivered: up to `attempts` POSTs, each under `limits`,
// pausing pause_unit × 1, × 2, … between them.
struct RetryPolicy {
  int attempts = 3;
  std::chrono::milliseconds pause_unit{500};
  platform::HttpTimeouts limits{std::chrono::seconds(10), std::chrono::seconds(15)};

  // The pause after failed attempt `attempt` (1 for the first).
  std::chrono::milliseconds pause_after(int attempt) const { return pause_unit * attempt; }
};

}  // namespace vantel::tracking
