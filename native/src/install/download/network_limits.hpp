#pragma once
#include <chrono>

#include "platform/retry.hpp"

namespace vantel::install {

// Time limits and retries of the version lookup and the package download.
// Tests shorten them.
struct NetworkLimits {
  std::chrono::milliseconds connect{15'000};
  // Each version lookup request; the download has none, as a large package
  // on a slow line may take long.
  std::chrono::milliseconds lookup_total{20'000};
  // A download attempt ends once no byte has arrived for this long.
  std::chrono::milliseconds stall{30'000};
  // The version lookup: 5 attempts in all, pauses from 1 s doubling, a
  // Retry-After up to 30 s honoured, the whole lookup within 30 s.
  platform::RetryPolicy lookup_retry{.attempts = 5,
                                     .first_pause = std::chrono::milliseconds(1'000),
                                     .growth = platform::PauseGrowth::Doubling,
                                     .deadline = std::chrono::milliseconds(30'000),
                                     .longest_retry_after = std::chrono::milliseconds(30'000)};
  // The download: 5 attempts in a row that add no byte to the file, 100 in
  // all however many added bytes, pauses as the lookup's, no deadline. Once
  // bytes are in the file and the reply had a strong ETag, a break is ridden
  // out for 5 minutes since the last byte, the pauses growing up to 30 s.
  platform::RetryPolicy download_retry{.attempts = 5,
                                       .most_attempts = 100,
                                       .first_pause = std::chrono::milliseconds(1'000),
                                       .growth = platform::PauseGrowth::Doubling,
                                       .longest_retry_after = std::chrono::milliseconds(30'000),
                                       .outage = std::chrono::minutes(5),
                                       .longest_pause = std::chrono::milliseconds(30'000)};
};

}  // namespace vantel::install
