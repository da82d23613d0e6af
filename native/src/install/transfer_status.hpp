#pragma once
#include <cstdint>
#include <optional>

#include "install/failure.hpp"

namespace vantel {

// The wait before the next attempt of the version lookup or the download.
struct RetryWait {
  int attempt = 0;  // the attempt that starts next (2..max_attempts)
  int max_attempts = 0;
  long long seconds_left = 0;  // whole seconds, rounded up
  std::uint64_t resume_from = 0;  // the byte the download continues from
};

// What the page shows of the lookup and the download beside the percentage.
struct TransferStatus {
  std::uint64_t bytes = 0;  // bytes of the package in the file
  std::optional<std::uint64_t> total;
  std::optional<RetryWait> retry;  // only while waiting for the next attempt
  std::optional<Failure> failure;  // once the flow failed
};

}  // namespace vantel
