#pragma once
#include <chrono>

namespace vantel::install {

// Time limits and retries of the version lookup and the package download.
// Tests shorten them.
struct NetworkLimits {
  std::chrono::milliseconds connect{15'000};
  // Each version lookup request; the download has none, as a large package
  // on a slow line may take long.
  std::chrono::milliseconds lookup_total{20'000};
  // The whole version lookup, its attempts and the pauses between them.
  std::chrono::milliseconds lookup_deadline{30'000};
  // A download attempt ends once no byte has arrived for this long.
  std::chrono::milliseconds stall{30'000};
  // The version lookup's attempts in all; the download's attempts in a row
  // that add no byte to the file.
  int max_attempts = 5;
  // The download's attempts in all, however many of them added bytes.
  int max_download_attempts = 100;
  // The pause before the second attempt; it doubles before each later one.
  std::chrono::milliseconds first_pause{1'000};
  // A Retry-After up to this long is honoured; a longer one is not.
  std::chrono::milliseconds longest_retry_after{30'000};
};

}  // namespace vantel::install
