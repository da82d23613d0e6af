#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/backend.hpp"
#include "shell/context.hpp"
#include "shell/registrations.hpp"
#include "shell/shell_window.hpp"

namespace vantel::shell {

// The application while the backend's loop runs: the window registry, the
// hooks and the last-window exit rule. Main thread only, except backend().
class ShellApp final : public App, public WindowHost {
 public:
  ShellApp(Backend& backend, Registrations registrations, Context context);

  WindowPtr get_window(std::string_view label) const override;
  Result<void> on_window_event(const WindowPtr& window, WindowEventHook hook) override;
  void set_before_exit(std::function<void()> hook) override;
  void set_exit_pending(std::function<bool()> pending) override;
  // False when no exit-pending check was set.
  bool exit_pending() const;

  // Safe from any thread.
  Backend& backend() const override { return m_backend; }
  const Context& context() const override { return m_context; }
  const Registrations& registrations() const override { return m_registrations; }
  std::shared_ptr<const ManagedState> state() const override { return m_registrations.state; }
  const std::string& bridge_source() const override { return m_bridge_source; }
  std::vector<WindowPtr> live_windows() const override;

  // Serves the assets, creates every configured window and calls the setup
  // hook. An error means start-up failed.
  Result<void> start();
  bool has_live_windows() const;
  // The loop ends after the last window.
  void window_destroyed() override;
  // Runs the before-exit hook once; exceptions from it are dropped.
  void run_before_exit();

 private:
  Backend& m_backend;
  Registrations m_registrations;
  Context m_context;
  std::string m_bridge_source;
  std::vector<std::shared_ptr<ShellWindow>> m_windows;
  std::function<void()> m_before_exit;
  std::function<bool()> m_exit_pending;
};

// Runs the application on `backend`. On success it never returns: after the
// last window the before-exit hook runs, output is flushed and the process
// ends with status 0 without running destructors (worker threads may still
// run). Returns only the reason it could not start.
Result<void> run_shell(std::unique_ptr<Backend> backend, Registrations registrations, Context context);

}  // namespace vantel::shell
