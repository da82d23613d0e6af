#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "shell/application.hpp"
#include "shell/backend.hpp"

namespace vantel::shell {

class ShellApp;

// One window as the core and the page see it, over the backend's native
// window. label, emit and close are safe from any thread; everything else runs
// on the main thread. The object outlives its native window (the application
// keeps it until the process ends), so a handle held by the core only ever
// sees "gone".
class ShellWindow final : public Window, public WindowSink, public std::enable_shared_from_this<ShellWindow> {
 public:
  // Creates the native window through the application's backend.
  static Result<std::shared_ptr<ShellWindow>> create(ShellApp& app, const WindowConfig& config);

  std::string label() const override { return m_config.label; }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override;
  Result<void> close() override;

  bool alive() const { return m_alive.load(); }
  const WindowConfig& config() const { return m_config; }
  // The native window; only while alive().
  NativeWindow& native() const { return *m_native; }
  void add_hook(WindowEventHook hook) { m_hooks.push_back(std::move(hook)); }
  // Runs a script in the page; does nothing once the window is gone.
  void evaluate(const std::string& script);

  void page_message(std::string_view message) override;
  bool navigation_allowed(std::string_view url, NavigationKind kind, bool new_window) override;
  void window_event(WindowEvent event) override;
  void destroyed() override;

 private:
  ShellWindow(ShellApp& app, WindowConfig config) : m_app(app), m_config(std::move(config)) {}
  Result<void> gone_error() const;
  void deliver(WindowEvent event);

  ShellApp& m_app;
  WindowConfig m_config;
  std::atomic<bool> m_alive{false};
  std::unique_ptr<NativeWindow> m_native;
  std::vector<WindowEventHook> m_hooks;
};

}  // namespace vantel::shell
