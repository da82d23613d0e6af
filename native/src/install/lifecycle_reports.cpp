#include "install/lifecycle_reports.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "channel/resources.hpp"
#include "install/exit_holds.hpp"
#include "install/two_decimals.hpp"

namespace vantel::install {

std::string build_install_fail_remark(const InstallState& state, const FlowError& error, platform::Clock& clock) {
  auto snapshot = state.snapshot();
  long long seconds = snapshot.start_time ? platform::whole_seconds_between(*snapshot.start_time, clock.now()) : 0;
  std::string version = snapshot.version.value_or("");
  double progress = error.package_share.value_or(state.status().percent);

  std::string remark = "Error_Code=unknown; Error_Message=";
  remark += error.text;
  remark += "; Progress=";
  append_two_decimals(remark, progress);
  if (seconds > 0) remark += "; Duration=" + std::to_string(seconds) + "s";
  if (!version.empty()) remark += "; version=" + version;
  return remark;
}

std::string build_duration_remark(long long seconds, std::string_view version) {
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

void spawn_install_report(const ExitHolds& holds, const FlowSettings& settings, std::string event_id,
                          std::string remark, std::string channel) {
  spawn_report_task(holds, [tracking = settings.tracking, event_id = std::move(event_id), remark = std::move(remark),
                            channel = std::move(channel)]() mutable {
    (void)tracking::track_install_event(tracking, std::move(event_id), std::move(remark), std::move(channel));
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
  auto outcome = std::make_shared<Outcome>();
  const bool queued = report.queued;
  spawn_report_task(holds, [tracking = settings.tracking, report = std::move(report), outcome] {
    auto result = tracking::deliver_report(tracking, report);
    std::lock_guard lock(outcome->mutex);
    outcome->result = std::move(result);
    outcome->done.notify_all();
  });
  std::unique_lock lock(outcome->mutex);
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
  if (snapshot.finished || !snapshot.start_time) return;
  std::string remark = build_duration_remark(
      platform::whole_seconds_between(*snapshot.start_time, settings.clock->now()), snapshot.version.value_or(""));
  spawn_install_report(state.exit_holds(), settings, "installer_cancel", std::move(remark),
                       channel::read_channel_from_file(settings.resources));
}

}  // namespace vantel::install
