/*
 * Turns the install's status value into the JSON the page reads. to_json takes its fixed words
 * from phase_name and retry_reason_name here and from failure_kind_name, so changing a word
 * changes what the page receives. share_percent stands apart: it computes a percent, while to_json
 * writes the one already stored in the status.
 */
#include "install/install_status.hpp"

namespace vantel::install {

std::string_view phase_name(InstallPhase phase) {
  switch (phase) {
    case InstallPhase::Checking:
      return "checking";
    case InstallPhase::Downloading:
      return "downloading";
    case InstallPhase::Retrying:
      return "retrying";
    case InstallPhase::Verifying:
      return "verifying";
    case InstallPhase::Installing:
      return "installing";
    case InstallPhase::WaitingForPassword:
      return "waiting_for_password";
    case InstallPhase::Opening:
      return "opening";
    case InstallPhase::Failed:
      return "failed";
    case InstallPhase::AppRunning:
      return "app_running";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers that
  // check switches can report a new phase that lacks a word.
  return "failed";
}

std::string_view retry_reason_name(RetryReason reason) {
  switch (reason) {
    case RetryReason::NameLookup:
      return "name_lookup";
    case RetryReason::Break:
      return "break";
    case RetryReason::Other:
      break;
  }
  return "other";
}

double share_percent(std::uint64_t bytes, std::uint64_t total) {
  // Both counts become double before dividing, as integer division would give 0 for a part below
  // the total: 50 of 200 gives 25. Nothing caps the result, so 300 of 200 gives 150.
  return total > 0 ? static_cast<double>(bytes) / static_cast<double>(total) * 100.0 : 0.0;
}

namespace {

nlohmann::ordered_json optional_count(const std::optional<std::uint64_t>& value) {
  // A present 0 is written as 0; null means only that the count is absent.
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json to_json(const InstallStatus& status) {
  // ordered_json keeps keys in insertion order, so the order of these assignments is the order in
  // the output.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["phase"] = phase_name(status.phase);
  json["percent"] = status.percent;
  json["bytes"] = status.bytes;
  json["total"] = optional_count(status.total);
  if (status.retry) {
    nlohmann::ordered_json retry = nlohmann::ordered_json::object();
    retry["attempt"] = status.retry->attempt;
    retry["max_attempts"] = status.retry->max_attempts;
    retry["seconds_left"] = status.retry->seconds_left;
    retry["resume_from"] = status.retry->resume_from;
    retry["kind"] = failure_kind_name(status.retry->kind);
    retry["reason"] = retry_reason_name(status.retry->reason);
    json["retry"] = std::move(retry);
  } else {
    json["retry"] = nullptr;
  }
  if (status.failure) {
    nlohmann::ordered_json failure = nlohmann::ordered_json::object();
    failure["kind"] = failure_kind_name(status.failure->kind);
    failure["needed_bytes"] = optional_count(status.failure->needed_bytes);
    failure["free_bytes"] = optional_count(status.failure->free_bytes);
    failure["repeated"] = status.failure->repeated;
    json["failure"] = std::move(failure);
  } else {
    json["failure"] = nullptr;
  }
  return json;
}

}  // namespace vantel::install
