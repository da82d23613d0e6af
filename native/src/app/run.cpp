#include "app/run.hpp"

#include <cstdlib>
#include <memory>
#include <utility>

#include "app/commands.hpp"
#include "app/context_thread.hpp"
#include "app/fatal.hpp"
#include "app/flow_settings_from_build.hpp"
#include "app/setup.hpp"
#include "app/single_instance.hpp"
#include "install/install_state.hpp"
#include "install/macos/staged_copy_command.hpp"
#include "platform/bring_forward.hpp"
#include "platform/log.hpp"
#include "shell/application.hpp"

namespace vantel {
namespace {

// The paint probe of the start-up benchmark and the window tests: the
// environment sets VANTEL_PAINT_PROBE to a non-empty value. Read once, here.
bool paint_probe_requested() {
  const char* wanted = std::getenv("VANTEL_PAINT_PROBE");
  return wanted != nullptr && *wanted != '\0';
}

// A second installer of the same user would download into the same file and
// copy into the same bundle as the first: it hands over to that one and ends
// before it touches either. A lock that cannot be taken does not stop the install.
void hand_over_to_a_running_installer(const std::filesystem::path& state_dir) {
  auto claim = app::claim_single_instance(state_dir);
  if (!claim) {
    platform::log_line("无法确认是否已有安装程序在运行: " + claim.error());
    return;
  }
  if (claim->first) return;
  const std::string holder = claim->holder > 0 ? " (pid " + std::to_string(claim->holder) + ")" : "";
  platform::log_line("另一个安装程序正在运行" + holder + "，本次不再安装");
  if (claim->holder > 0) platform::bring_application_forward(claim->holder);
  std::exit(0);
}

}  // namespace

int run(int argc, char** argv) {
  if (install::is_staged_copy_command(argc, argv)) return install::run_staged_copy_command(argc, argv);
  auto settings = app::flow_settings_from_build();
  if (!settings) app::exit_fatal(settings.error());
  hand_over_to_a_running_installer((*settings)->tracking.state_dir);
  auto state = std::make_shared<install::InstallState>();
  auto setup_state = state;
  shell::AppBuilder builder;
  builder.manage(std::move(state));
  builder.url_opener();
  builder.setup([setup_state = std::move(setup_state), settings = *settings](shell::App& app) mutable {
    // The hook runs once; it gives up its own reference when it returns.
    return app::set_up_main_window(app, std::exchange(setup_state, nullptr), settings);
  });
  builder.invoke_handler([settings = *settings](shell::Invocation invocation) {
    return app::dispatch_command(std::move(invocation), settings);
  });
  auto context = app::build_context_on_own_thread();
  context.paint_probe = paint_probe_requested();
  auto ran = builder.run(std::move(context));
  app::exit_fatal("error while running the application: " + ran.error());
}

}  // namespace vantel
