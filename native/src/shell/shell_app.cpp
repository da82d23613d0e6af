#include "shell/shell_app.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <unistd.h>

#include "shell/bridge_script.hpp"

namespace vantel::shell {

namespace {

// Turns an exception from the hook into an ordinary start-up error, so start() reports both kinds
// of failure the same way.
Result<void> call_setup(const SetupHook& setup, App& app) {
  try {
    return setup(app);
  } catch (const std::exception& error) {
    return fail(std::string("the setup hook failed: ") + error.what());
  } catch (...) {
    return fail("the setup hook failed");
  }
}

}  // namespace

ShellApp::ShellApp(Backend& backend, Registrations registrations, Context context)
    : m_backend(backend), m_registrations(std::move(registrations)), m_context(std::move(context)) {
  auto script = bridge_script();
  m_bridge_source.assign(reinterpret_cast<const char*>(script.data()), script.size());
}

WindowPtr ShellApp::get_window(std::string_view label) const {
  for (const auto& window : m_windows) {
    if (window->alive() && window->label() == label) return window;
  }
  return nullptr;
}

Result<void> ShellApp::on_window_event(const WindowPtr& window, WindowEventHook hook) {
  for (const auto& own : m_windows) {
    // Matching by identity against the registry rejects foreign handles and null, and yields the
    // ShellWindow that add_hook needs without a cast.
    if (own == window && own->alive()) {
      own->add_hook(std::move(hook));
      return {};
    }
  }
  return fail("the window is not a live window of this application");
}

void ShellApp::set_before_exit(std::function<void()> hook) { m_before_exit = std::move(hook); }

void ShellApp::set_exit_pending(std::function<bool()> pending) { m_exit_pending = std::move(pending); }

bool ShellApp::exit_pending() const {
  if (!m_exit_pending) return false;
  try {
    return m_exit_pending();
  } catch (...) {
    return false;
  }
}

std::vector<WindowPtr> ShellApp::live_windows() const {
  std::vector<WindowPtr> live;
  for (const auto& window : m_windows) {
    if (window->alive()) live.push_back(window);
  }
  return live;
}

Result<void> ShellApp::start() {
  if (auto prepared = m_backend.prepare(m_context.window_icon_png, m_context.assets); !prepared) return prepared;
  for (const auto& config : m_context.windows) {
    auto window = ShellWindow::create(*this, config);
    if (!window) return std::unexpected(window.error());
    m_windows.push_back(std::move(*window));
  }
  // Setup runs last, so the hook can already find the configured windows through get_window.
  if (m_registrations.setup) return call_setup(m_registrations.setup, *this);
  return {};
}

bool ShellApp::has_live_windows() const {
  return std::ranges::any_of(m_windows, [](const auto& window) { return window->alive(); });
}

void ShellApp::window_destroyed() {
  // ShellWindow::destroyed clears its alive flag before calling this, so the window going away no
  // longer counts.
  if (!has_live_windows()) m_backend.quit();
}

void ShellApp::run_before_exit() {
  // Emptying the member before the call means that neither a second call nor one made from inside
  // the hook runs it again.
  auto hook = std::exchange(m_before_exit, nullptr);
  if (!hook) return;
  try {
    hook();
  } catch (...) {
  }
}

namespace {

[[noreturn]] void finish_process(ShellApp& app) {
  app.run_before_exit();
  std::fflush(nullptr);
  // Worker threads may still run: leave without destructors or atexit handlers.
  _exit(0);
}

}  // namespace

Result<void> run_shell(std::unique_ptr<Backend> backend, Registrations registrations, Context context) {
  // Both live until the process ends; the backend's callbacks point into them.
  auto* owned_backend = backend.release();
  auto* app = new ShellApp(*owned_backend, std::move(registrations), std::move(context));
  owned_backend->set_finish([app] { finish_process(*app); });
  owned_backend->set_exit_pending([app] { return app->exit_pending(); });
  if (auto started = app->start(); !started) return started;
  if (app->has_live_windows()) owned_backend->run_loop();
  finish_process(*app);
}

}  // namespace vantel::shell
