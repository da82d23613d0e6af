#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/application.hpp"

namespace vantel::shell::gtk {

class GtkApp;

// One top-level window with its web view. label, emit and close are safe from
// any thread; everything else runs on the main thread. The object outlives its
// widgets (the application keeps it until the process ends), so a handle held
// by the core only ever sees "gone".
class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
 public:
  static Result<std::shared_ptr<WebWindow>> create(GtkApp& app, const WindowConfig& config);

  std::string label() const override { return m_config.label; }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override;
  Result<void> close() override;

  bool alive() const { return m_alive.load(); }
  const WindowConfig& config() const { return m_config; }
  GtkWindow* gtk_window() const { return m_window; }
  WebKitWebView* web_view() const { return m_view; }
  void add_hook(WindowEventHook hook) { m_hooks.push_back(std::move(hook)); }
  // Runs a script in the page; does nothing once the window is gone.
  void evaluate(const std::string& script);

 private:
  WebWindow(GtkApp& app, WindowConfig config) : m_app(app), m_config(std::move(config)) {}
  Result<void> build();
  Result<void> gone_error() const;
  void deliver(WindowEvent event);

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll*, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);

  GtkApp& m_app;
  WindowConfig m_config;
  std::atomic<bool> m_alive{false};
  GtkWindow* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  std::vector<WindowEventHook> m_hooks;
  int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

}  // namespace vantel::shell::gtk
