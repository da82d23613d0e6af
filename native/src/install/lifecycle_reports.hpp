#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "install/failure.hpp"
#include "install/flow_settings.hpp"
#include "install/install_state.hpp"
#include "platform/clock.hpp"
#include "platform/result.hpp"
#include "shell/window.hpp"
#include "tracking/track_install_event.hpp"

namespace vantel::install {

// "Error_Code=unknown; Error_Message=…; Progress=0.00[; Duration=Ns][; version=…]":
// the error's text, and its package_share, else the percent of the status; the
// duration up to now on `clock`.
std::string build_install_fail_remark(const InstallState& state, const FlowError& error, platform::Clock& clock);

// The fail report from one reading of the state: that remark, and beside it
// the error's kind (failure_kind_name), the same progress, the whole seconds
// since the download began (when it did), the version (when known) and the
// flow's attempt.
tracking::Report build_install_fail_report(const InstallState& state, const FlowError& error, platform::Clock& clock,
                                           std::string channel);

// The parameters beside a start (no seconds), success or cancel remark.
tracking::ReportDetails build_report_details(std::optional<long long> seconds, std::string_view version,
                                             std::int64_t attempt);

// "duration=Ns[, version=…]" for the success and cancel reports.
std::string build_duration_remark(long long seconds, std::string_view version);

// "version=…", or empty when the version is empty.
std::string build_start_remark(std::string_view version);

// Starts track_install_event with this report as a report task of its own,
// holding the exit through `holds`; the result is discarded.
void spawn_install_report(const ExitHolds& holds, const FlowSettings& settings, tracking::Report report);

// Delivers a report that is already queued as a report task of its own,
// holding the exit through `holds`; the result is discarded.
void spawn_queued_report_delivery(const ExitHolds& holds, const FlowSettings& settings, tracking::QueuedReport report);

// Delivers a queued report as a report task of its own and waits for its
// outcome at most settings.success_report_budget. When the budget runs out the
// delivery goes on in the background and the result is "track_install_event
// pending not fully flushed" for a queued report (it stays queued), or a text
// naming the budget for one that could not be queued.
Result<void> deliver_within_budget(const ExitHolds& holds, const FlowSettings& settings, tracking::QueuedReport report);

// The installer window's event hook: on a close request during the download
// phase (start_time set, finished not set) it starts the cancel report; any
// close request marks the state as closing. It never holds the window open.
// Runs on the main thread.
void on_installer_window_event(shell::WindowEvent event, InstallState& state, const FlowSettings& settings);

}  // namespace vantel::install
