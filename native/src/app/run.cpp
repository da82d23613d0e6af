#include "app/run.hpp"

#include <cstdlib>
#include <memory>
#include <utility>

#include "app/commands.hpp"
#include "app/context_thread.hpp"
#include "app/fatal.hpp"
#include "app/flow_settings_from_build.hpp"
#include "app/setup.hpp"
#include "install/install_state.hpp"
#include "shell/application.hpp"

namespace vantel {
namespace {

// The paint probe of the start-up benchmark and the window tests: the
// environment sets VANTEL_PAINT_PROBE to a non-empty value. Read once, here.
bool paint_probe_requested() {
  const char* wanted = std::getenv("VANTEL_PAINT_PROBE");
  return wanted != nullptr && *wanted != '\0';
}

}  // namespace

void run() {
  auto settings = app::flow_settings_from_build();
  if (!settings) app::exit_fatal(settings.error());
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
