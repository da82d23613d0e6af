/*
 * Builds the texts and details of the install reports and sends them from report tasks that hold
 * the exit. The builders start nothing; the senders pass their work to spawn_report_task with a
 * copy of settings.tracking, so a task does not refer to the caller's settings. Only
 * deliver_within_budget waits for a result. The window hook joins both halves: it builds a cancel
 * report and sends it.
 */
#include "install/lifecycle_reports.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "channel/resources.hpp"
#include "install/exit_holds.hpp"
#include "install/two_decimals.hpp"

namespace vantel::install {

tracking::Report build_install_fail_report(const InstallState& state, const FlowError& error, platform::Clock& clock,
                                           std::string channel) {
  auto snapshot = state.snapshot();
  std::optional<long long> seconds;
  if (snapshot.start_time) seconds = platform::whole_seconds_between(*snapshot.start_time, clock.now());
  std::string version = snapshot.version.value_or("");
  double progress = error.package_share.value_or(state.status().percent);
  std::string progress_text;
  append_two_decimals(progress_text, progress);

  std::string remark = "Error_Code=unknown; Error_Message=";
  remark += error.text;
  remark += "; Progress=" + progress_text;
  // A duration of 0 is left out of this text, though build_report_details still sets duration_s to
  // 0. A value above 0 also proves that seconds is set before it is dereferenced.
  if (seconds.value_or(0) > 0) remark += "; Duration=" + std::to_string(*seconds) + "s";
  if (!version.empty()) remark += "; version=" + version;

  tracking::ReportDetails details = build_report_details(seconds, version, snapshot.attempt);
  details.error_kind = std::string(failure_kind_name(error.failure.kind));
  // Moved only after the remark has copied it, so both carry the same digits.
  details.progress = std::move(progress_text);
  return tracking::Report{"installer_fail", std::move(remark), std::move(channel), std::move(details)};
}

std::string build_install_fail_remark(const InstallState& state, const FlowError& error, platform::Clock& clock) {
  return build_install_fail_report(state, error, clock, {}).remark;
}

tracking::ReportDetails build_report_details(std::optional<long long> seconds, std::string_view version,
                                             std::int64_t attempt) {
  tracking::ReportDetails details;
  if (seconds) details.duration_s = *seconds;
  if (!version.empty()) details.app_version = std::string(version);
  // An attempt of 0 or below leaves the field unset.
  if (attempt > 0) details.attempt = attempt;
  return details;
}

std::string build_duration_remark(long long seconds, std::string_view version) {
  // 12 seconds and version 1.2 give "duration=12s, version=1.2"; unlike in the fail remark, 0 is
  // written, as "duration=0s".
  std::string remark = "duration=" + std::to_string(seconds) + "s";
  if (!version.empty()) {
    remark += ", version=";
    remark += version;
  }
  return remark;
}

std::string build_start_remark(std::string_view version) {
  return version.empty() ? std::string() : "version=" + std::string(version);
}

void spawn_install_report(const ExitHolds& holds, const FlowSettings& settings, tracking::Report report) {
  spawn_report_task(holds, [tracking = settings.tracking, report = std::move(report)]() mutable {
    (void)tracking::track_install_event(tracking, std::move(report));
  });
}

void spawn_queued_report_delivery(const ExitHolds& holds, const FlowSettings& settings, tracking::QueuedReport report) {
  spawn_report_task(holds, [tracking = settings.tracking, report = std::move(report)] {
    (void)tracking::deliver_report(tracking, report);
  });
}

Result<void> deliver_within_budget(const ExitHolds& holds, const FlowSettings& settings,
                                   tracking::QueuedReport report) {
  struct Outcome {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<void>> result;
  };
  // Shared by caller and task because either may finish last: after a timeout the task still
  // writes its result here when the caller has returned.
  auto outcome = std::make_shared<Outcome>();
  // Read before the report is moved into the task.
  const bool queued = report.queued;
  spawn_report_task(holds, [tracking = settings.tracking, report = std::move(report), outcome] {
    // Delivered before taking the mutex: wait_for must get it back to return, so holding it during
    // a slow delivery would stretch the wait past the budget.
    auto result = tracking::deliver_report(tracking, report);
    std::lock_guard lock(outcome->mutex);
    outcome->result = std::move(result);
    outcome->done.notify_all();
  });
  std::unique_lock lock(outcome->mutex);
  // The predicate covers a result stored before the wait began, as well as spurious wake-ups.
  if (outcome->done.wait_for(lock, settings.success_report_budget, [&] { return outcome->result.has_value(); })) {
    return std::move(*outcome->result);
  }
  if (queued) return fail(tracking::kPendingNotFlushed);
  return fail(
      "track_install_event not finished within " +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(settings.success_report_budget).count()) +
      " ms");
}

void on_installer_window_event(shell::WindowEvent event, InstallState& state, const FlowSettings& settings) {
  if (event != shell::WindowEvent::CloseRequested) return;
  state.note_window_closing();
  auto snapshot = state.snapshot();
  // No cancel report goes out before the download has started or once the flow has finished; the
  // closing mark above is set in both cases.
  if (snapshot.finished || !snapshot.start_time) return;
  const long long seconds = platform::whole_seconds_between(*snapshot.start_time, settings.clock->now());
  const std::string version = snapshot.version.value_or("");
  spawn_install_report(state.exit_holds(), settings,
                       tracking::Report{"installer_cancel", build_duration_remark(seconds, version),
                                        channel::read_channel_from_file(settings.resources),
                                        build_report_details(seconds, version, snapshot.attempt)});
}

}  // namespace vantel::install
