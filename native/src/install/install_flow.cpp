#include "install/install_flow.hpp"

#include <optional>

#include "install/exit_holds.hpp"
#include "install/lifecycle_reports.hpp"
#include "install/package_download.hpp"
#include "install/package_install.hpp"
#include "install/version_lookup.hpp"
#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "platform/log.hpp"
#include "platform/tasks.hpp"
#include "platform/utf8_text.hpp"
#include "tracking/track_install_event.hpp"

namespace vantel {
namespace {

enum class Entry { AutoStart, PageCommand };

// `closing_hold` is engaged right before the close request, so that the exit
// that follows the close still lets the entry print its closing line.
Result<void> run_flow(shell::Window& window, const SharedInstallState& state, std::string channel,
                      const FlowSettings& settings, std::optional<ExitHold>* closing_hold) {
  platform::log_line("channel:" + platform::escape_controls(channel));
  platform::HttpClient client;

  auto url = lookup_download_url(client, settings.api_base, channel, settings.network, *state);
  if (!url) {
    state->record_failure(url.error().failure);
    return fail(std::move(url.error().text));
  }
  std::string version = extract_version_from_url(*url).value_or("");

  // Queued first, a local write, so that it stands in the queue before every
  // later report of this run, a cancel included; only its delivery runs
  // beside the download.
  auto start_report =
      tracking::queue_report(settings.tracking.state_dir, "installer_start", build_start_remark(version), channel);
  const platform::Instant start = platform::monotonic_now();
  state->begin_download_phase(start, version);
  spawn_queued_report_delivery(state->exit_holds(), settings, std::move(start_report));

  auto package = download_package(client, *url, window, *state, settings.network);
  if (!package) {
    state->record_failure(package.error().failure);
    return fail(std::move(package.error().text));
  }

  const long long seconds = platform::whole_seconds_since(start);
  // Waited for only within its budget: the queue keeps it, and the delivery
  // (earlier runs' backlog first) goes on in the background.
  auto reported = deliver_within_budget(state->exit_holds(), settings,
                                        tracking::queue_report(settings.tracking.state_dir, "installer_success",
                                                               build_duration_remark(seconds, version), channel));
  if (reported) {
    platform::log_line("[TRACK] installer_success confirmed");
  } else {
    platform::log_line("[TRACK] installer_success queued (will retry), err=" + reported.error());
  }
  state->mark_finished();
  platform::log_line("[RUST] download_app 执行完成");

  const InstallOptions install_options{.team_id = settings.team_id,
                                       .closing = [state] { return state->window_closing(); },
                                       .system_changes = state->system_changes()};
  if (auto installed = auto_install(*package, install_options); !installed) return fail(installed.error().text);

  if (closing_hold) closing_hold->emplace(state->exit_holds());
  if (auto closed = window.close(); !closed) return fail("关闭窗口失败: " + closed.error());
  return {};
}

Result<void> run_entry(Entry entry, const shell::WindowPtr& window, const SharedInstallState& state,
                       const FlowSettings& settings) {
  platform::log_line("[RUST] download_app 调用开始");
  std::string channel = read_channel_from_file(settings.resources);

  std::optional<ExitHold> closing_hold;
  auto outcome = run_flow(*window, state, channel, settings, &closing_hold);
  if (outcome) {
    platform::log_line(entry == Entry::AutoStart ? "[RUST] installer_success"
                                                 : "[RUST] install_success");
    return {};
  }
  // Once the window is closing the process is ending; the flow failing under
  // it (events and the close request meet a window that is gone) is a
  // cancellation, reported by the window-event hook, not a failed installation.
  if (!state->window_closing()) {
    spawn_install_report(state->exit_holds(), settings, "installer_fail", build_install_fail_remark(*state, outcome.error()),
                         std::move(channel));
  }
  return outcome;
}

}  // namespace

void spawn_download_on_start(shell::WindowPtr window, SharedInstallState state,
                             std::shared_ptr<const FlowSettings> settings) {
  platform::spawn_detached([window = std::move(window), state = std::move(state),
                            settings = std::move(settings)] {
    (void)run_entry(Entry::AutoStart, window, state, *settings);
  });
}

Result<void> download_app(const shell::WindowPtr& window, const SharedInstallState& state,
                          const FlowSettings& settings) {
  return run_entry(Entry::PageCommand, window, state, settings);
}

Result<void> inner_download_app(shell::Window& window, const SharedInstallState& state,
                                std::string channel, const FlowSettings& settings) {
  return run_flow(window, state, std::move(channel), settings, nullptr);
}

}  // namespace vantel
