#pragma once
#include <chrono>

#include "platform/http_client.hpp"
#include "platform/retry.hpp"

namespace vantel::tracking {

// How one report is delivered: up to 3 POSTs, pausing 500 ms × 1, × 2
// between them; a Retry-After is not read.
inline constexpr platform::RetryPolicy kDeliveryRetry{
    .attempts = 3, .first_pause = std::chrono::milliseconds(500), .growth = platform::PauseGrowth::Linear};

// The limits of each POST.
inline constexpr platform::HttpTimeouts kDeliveryLimits{std::chrono::seconds(10), std::chrono::seconds(15)};

}  // namespace vantel::tracking
