#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "shell/backend.hpp"
#include "shell/context.hpp"
#include "shell/page_host.hpp"
#include "shell/registrations.hpp"

namespace vantel::shell {

// What a window needs of the application that keeps it, beyond what its
// page's calls use.
class WindowHost : public PageHost {
 public:
  // The page bridge's script, run before the page's own scripts.
  virtual const std::string& bridge_source() const = 0;
  // Called by each window as it goes away (main thread).
  virtual void window_destroyed() = 0;

 protected:
  ~WindowHost() = default;
};

// One window as the core and the page see it, over the backend's native
// window. label, emit and close are safe from any thread; everything else runs
// on the main thread. The object outlives its native window (the application
// keeps it until the process ends), so a handle held by the core only ever
// sees "gone".
class ShellWindow final : public PageWindow, public WindowSink, public std::enable_shared_from_this<ShellWindow> {
 public:
  // Creates the native window through the host's backend.
  static Result<std::shared_ptr<ShellWindow>> create(WindowHost& host, const WindowConfig& config);

  std::string label() const override { return m_config.label; }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override;
  Result<void> close() override;

  bool alive() const { return m_alive.load(); }
  const WindowConfig& config() const override { return m_config; }
  NativeWindow& native() const override { return *m_native; }
  void add_hook(WindowEventHook hook) { m_hooks.push_back(std::move(hook)); }
  void evaluate(const std::string& script) override;

  void page_message(std::string_view message) override;
  bool navigation_allowed(std::string_view url, NavigationKind kind, bool new_window) override;
  void window_event(WindowEvent event) override;
  void destroyed() override;

 private:
  ShellWindow(WindowHost& host, WindowConfig config) : m_host(host), m_config(std::move(config)) {}
  Result<void> gone_error() const;
  void deliver(WindowEvent event);

  WindowHost& m_host;
  WindowConfig m_config;
  std::atomic<bool> m_alive{false};
  std::unique_ptr<NativeWindow> m_native;
  std::vector<WindowEventHook> m_hooks;
};

}  // namespace vantel::shell
