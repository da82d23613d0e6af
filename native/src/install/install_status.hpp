#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "install/failure.hpp"

namespace vantel::install {

// Where the install is, as the page shows it.
enum class InstallPhase {
  Checking,
  Downloading,
  Retrying,
  Verifying,
  Installing,
  WaitingForPassword,
  Opening,
  Failed,
  AppRunning  // the application to be replaced is running: the install waits for it to quit
};

// What the failed attempt met, for the page's words: a host name that did not
// resolve (there never was a connection), a connection broken off or silent
// part-way, or anything else.
enum class RetryReason { Other, NameLookup, Break };

// The wait before the next attempt of the version lookup or the download.
struct RetryWait {
  // The attempt that starts next (1..max_attempts); for the download, counted
  // since the last attempt that added bytes to the file.
  int attempt = 0;
  int max_attempts = 0;
  long long seconds_left = 0;     // whole seconds, rounded up
  std::uint64_t resume_from = 0;  // the byte the download continues from
  // Whose fault the failed attempt was: Network (the user's connection) or Server.
  FailureKind kind = FailureKind::Network;
  RetryReason reason = RetryReason::Other;

  bool operator==(const RetryWait&) const = default;
};

// The one status value of the install; the page pulls it with
// get_install_status and hears every change as install_status.
struct InstallStatus {
  InstallPhase phase = InstallPhase::Checking;
  double percent = 0.0;
  std::uint64_t bytes = 0;  // bytes of the package in the file
  std::optional<std::uint64_t> total;
  std::optional<RetryWait> retry;  // only while Retrying
  std::optional<Failure> failure;  // only while Failed

  bool operator==(const InstallStatus&) const = default;
};

std::string_view phase_name(InstallPhase phase);
// "other", "name_lookup", "break".
std::string_view retry_reason_name(RetryReason reason);

// The share of `total` that `bytes` are, in percent; 0 when the total is 0.
double share_percent(std::uint64_t bytes, std::uint64_t total);

// {"phase", "percent", "bytes", "total", "retry", "failure"} in that order;
// absent values are null. A retry is {"attempt", "max_attempts",
// "seconds_left", "resume_from", "kind", "reason"}, a failure {"kind",
// "needed_bytes", "free_bytes", "repeated"}.
nlohmann::ordered_json to_json(const InstallStatus& status);

}  // namespace vantel::install
