#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/application.hpp"

namespace vantel::shell::gtk {

class WebWindow;

// The application while the GTK loop runs. Created once on the main thread and
// never destroyed: the process ends inside finish(). Main thread only.
class GtkApp final : public App {
 public:
  GtkApp(Registrations registrations, Context context);

  WindowPtr get_window(std::string_view label) const override;
  Result<void> on_window_event(const WindowPtr& window, WindowEventHook hook) override;
  void set_before_exit(std::function<void()> hook) override;

  const Context& context() const { return m_context; }
  const Registrations& registrations() const { return m_registrations; }
  std::shared_ptr<const ManagedState> state() const { return m_registrations.state; }
  const std::string& bridge_source() const { return m_bridge_source; }
  WebKitWebContext* web_context() const { return m_web_context; }
  std::vector<std::shared_ptr<WebWindow>> live_windows() const;

  // Serves the assets and creates every configured window.
  Result<void> open_windows();
  // Called by each window as it goes away; the loop ends after the last one.
  void window_destroyed();
  bool has_live_windows() const { return m_live_windows > 0; }
  // Runs the before-exit hook, flushes and ends the process with status 0.
  [[noreturn]] void finish();

 private:
  Registrations m_registrations;
  Context m_context;
  std::string m_bridge_source;
  WebKitWebContext* m_web_context = nullptr;  // the default context; not owned
  std::vector<std::shared_ptr<WebWindow>> m_windows;
  int m_live_windows = 0;
  std::function<void()> m_before_exit;
};

}  // namespace vantel::shell::gtk
