#include "install/install_flow.hpp"

#include <optional>

#include "channel/resources.hpp"
#include "install/download/package_download.hpp"
#include "install/download/version_lookup.hpp"
#include "install/exit_holds.hpp"
#include "install/lifecycle_reports.hpp"
#include "install/macos/launch.hpp"
#include "install/macos/package_install.hpp"
#include "install/macos/staged_copy.hpp"
#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "platform/log.hpp"
#include "platform/tasks.hpp"
#include "platform/utf8_text.hpp"
#include "tracking/track_install_event.hpp"

namespace vantel::install {
namespace {

enum class Entry { AutoStart, PageCommand, PageCommandWithPassword };

InstallOptions install_options_for(const SharedInstallState& state, const FlowSettings& settings,
                                   bool with_administrator = false) {
  InstallOptions options{.team_id = settings.team_id,
                         .applications_dir = settings.applications_dir,
                         .closing = [state] { return state->window_closing(); },
                         .system_changes = state->system_changes()};
  options.phase = [state](InstallPhase step) { state->begin_install_step(step); };
  options.take_quit_request = [state] { return state->take_app_quit_request(); };
  options.with_administrator = with_administrator;
  options.privileged_copy_program = settings.privileged_copy_program;
  return options;
}

// Once the window is closing the process is ending: whatever fails from then
// on (events and the close request meet a window that is gone) is a
// cancellation, reported by the window-event hook, not a failed installation.
FailureKind failure_kind_at_end(const FlowError& error, const InstallState& state) {
  return state.window_closing() ? FailureKind::Cancelled : error.failure.kind;
}

// The flow itself: lookup, download, success report, installation, close.
// `closing_hold` is engaged right before the close request, so that the exit
// that follows the close still lets the entry print its closing line.
FlowResult<void> inner_download_app(shell::Window& window, const SharedInstallState& state, std::string channel,
                                    const FlowSettings& settings, std::optional<ExitHold>* closing_hold,
                                    bool with_administrator) {
  platform::log_line("channel:" + platform::escape_controls(channel));
  state->begin_checking();
  state->set_installed_app({});
  {
    // What a run cut short left beside the app goes first, so an app hidden
    // aside is back even if this run gets no further.
    ExitHold hold(state->system_changes());
    clean_leftovers(settings.applications_dir / "Vantel.app");
  }
  platform::HttpClient client(platform::HttpClientOptions{.ca_file = settings.dev_ca_file});

  platform::Clock& clock = *settings.clock;

  auto url = lookup_download_url(client, settings.api_base, channel, settings.network, *state, clock);
  if (!url) return std::unexpected(std::move(url.error()));
  std::string version = extract_version_from_url(*url).value_or("");

  // Queued first, a local write, so that it stands in the queue before every
  // later report of this run, a cancel included; only its delivery runs
  // beside the download.
  const std::int64_t attempt = state->snapshot().attempt;
  auto start_report = tracking::queue_report(
      settings.tracking,
      {"installer_start", build_start_remark(version), channel, build_report_details(std::nullopt, version, attempt)});
  const platform::Instant start = clock.now();
  state->begin_download_phase(start, version);
  spawn_queued_report_delivery(state->exit_holds(), settings, std::move(start_report));

  auto package = download_package(client, *url, *state, settings.network, clock, settings.tracking.state_dir,
                                  settings.applications_dir);
  if (!package) return std::unexpected(std::move(package.error()));
  state->begin_install_step(InstallPhase::Verifying);

  const long long seconds = platform::whole_seconds_between(start, clock.now());
  // Waited for only within its budget: the queue keeps it, and the delivery
  // (earlier runs' backlog first) goes on in the background.
  auto reported = deliver_within_budget(
      state->exit_holds(), settings,
      tracking::queue_report(settings.tracking, {"installer_success", build_duration_remark(seconds, version), channel,
                                                 build_report_details(seconds, version, attempt)}));
  if (reported) {
    platform::log_line("[TRACK] installer_success confirmed");
  } else {
    platform::log_line("[TRACK] installer_success queued (will retry), err=" + reported.error());
  }
  state->mark_finished();
  platform::log_line("[RUST] download_app 执行完成");

  // What is verified and installed is read by path: it must still be the file the download wrote.
  if (auto unchanged = state->package_file(*package).check_unchanged(); !unchanged)
    return flow_fail(std::move(unchanged.error()));
  if (auto installed = auto_install(*package, install_options_for(state, settings, with_administrator)); !installed) {
    const FlowError& error = installed.error();
    // A broken or refused package is fetched anew by "Try again", not used again.
    if (error.failure.kind == FailureKind::Damaged || error.failure.kind == FailureKind::Signature ||
        error.failure.kind == FailureKind::Publisher)
      state->remember_download({});
    if (error.failure.kind == FailureKind::LaunchFailed) state->set_installed_app(error.installed_app.native());
    return installed;
  }

  if (closing_hold) closing_hold->emplace(state->exit_holds());
  if (auto closed = window.close(); !closed) return flow_fail("关闭窗口失败: " + closed.error());
  return {};
}

Result<void> run_entry(Entry entry, const shell::WindowPtr& window, const SharedInstallState& state,
                       const FlowSettings& settings) {
  // Two runs would share the state and the package file.
  if (!state->try_begin_flow()) return fail(std::string(kFlowAlreadyRunning));
  // A press of "Quit Vantel" belongs to the run it was made in.
  (void)state->take_app_quit_request();
  platform::log_line("[RUST] download_app 调用开始");
  std::string channel = channel::read_channel_from_file(settings.resources);

  std::optional<ExitHold> closing_hold;
  auto outcome =
      inner_download_app(*window, state, channel, settings, &closing_hold, entry == Entry::PageCommandWithPassword);
  // Ended before the failure shows, so "Try again" is never refused for it.
  state->end_flow();
  if (outcome) {
    platform::log_line(entry == Entry::AutoStart ? "[RUST] installer_success" : "[RUST] install_success");
    return {};
  }
  FlowError& error = outcome.error();
  error.failure.kind = failure_kind_at_end(error, *state);
  if (error.failure.kind != FailureKind::Cancelled) {
    spawn_install_report(state->exit_holds(), settings,
                         build_install_fail_report(*state, error, *settings.clock, std::move(channel)));
    state->record_failure(error.failure);
    // What the page shows, for whoever reads the log (./dev run's summary).
    platform::log_line("[RUST] 失败类型: " + std::string(failure_kind_name(error.failure.kind)));
  }
  return fail(std::move(error.text));
}

}  // namespace

Result<void> open_installed_app(const shell::WindowPtr& window, const SharedInstallState& state,
                                const FlowSettings& settings) {
  if (!state->try_begin_flow()) return fail(std::string(kFlowAlreadyRunning));
  const std::string app = state->installed_app();
  if (app.empty()) {
    state->end_flow();
    return fail("没有待启动的应用");
  }
  auto opened = launch_application(app, install_options_for(state, settings));
  state->end_flow();
  if (!opened) {
    if (const FailureKind kind = failure_kind_at_end(opened.error(), *state); kind != FailureKind::Cancelled)
      state->record_failure(Failure{.kind = kind, .repeated = kind == FailureKind::LaunchFailed});
    return fail(std::move(opened.error().text));
  }
  state->set_installed_app({});
  if (auto closed = window->close(); !closed) return fail("关闭窗口失败: " + closed.error());
  return {};
}

Result<void> show_installed_app(const shell::WindowPtr&, const SharedInstallState& state,
                                const FlowSettings& settings) {
  const std::string app = state->installed_app();
  if (app.empty()) return fail("没有待启动的应用");
  auto shown = reveal_application(app, install_options_for(state, settings));
  if (!shown) return fail(std::move(shown.error().text));
  return {};
}

void spawn_download_on_start(shell::WindowPtr window, SharedInstallState state,
                             std::shared_ptr<const FlowSettings> settings) {
  platform::spawn_detached([window = std::move(window), state = std::move(state), settings = std::move(settings)] {
    (void)run_entry(Entry::AutoStart, window, state, *settings);
  });
}

Result<void> download_app(const shell::WindowPtr& window, const SharedInstallState& state,
                          const FlowSettings& settings) {
  return run_entry(Entry::PageCommand, window, state, settings);
}

Result<void> install_with_password(const shell::WindowPtr& window, const SharedInstallState& state,
                                   const FlowSettings& settings) {
  return run_entry(Entry::PageCommandWithPassword, window, state, settings);
}

}  // namespace vantel::install
