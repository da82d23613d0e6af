#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/application.hpp"
#include "shell/backend.hpp"

namespace vantel::shell {

class ShellWindow;

// The application while the backend's loop runs: the window registry, the
// hooks and the last-window exit rule. Main thread only, except backend().
class ShellApp final : public App {
 public:
  ShellApp(Backend& backend, Registrations registrations, Context context);

  WindowPtr get_window(std::string_view label) const override;
  Result<void> on_window_event(const WindowPtr& window, WindowEventHook hook) override;
  void set_before_exit(std::function<void()> hook) override;

  // Safe from any thread.
  Backend& backend() const { return m_backend; }
  const Context& context() const { return m_context; }
  const Registrations& registrations() const { return m_registrations; }
  std::shared_ptr<const ManagedState> state() const { return m_registrations.state; }
  const std::string& bridge_source() const { return m_bridge_source; }
  std::vector<std::shared_ptr<ShellWindow>> live_windows() const;

  // Serves the assets, creates every configured window and calls the setup
  // hook. An error means start-up failed.
  Result<void> start();
  bool has_live_windows() const;
  // Called by each window as it goes away; the loop ends after the last one.
  void window_destroyed();
  // Runs the before-exit hook once; exceptions from it are dropped.
  void run_before_exit();

 private:
  Backend& m_backend;
  Registrations m_registrations;
  Context m_context;
  std::string m_bridge_source;
  std::vector<std::shared_ptr<ShellWindow>> m_windows;
  std::function<void()> m_before_exit;
};

// Runs the application on `backend`. On success it never returns: after the
// last window the before-exit hook runs, output is flushed and the process
// ends with status 0 without running destructors (worker threads may still
// run). Returns only the reason it could not start.
Result<void> run_shell(std::unique_ptr<Backend> backend, Registrations registrations, Context context);

}  // namespace vantel::shell
