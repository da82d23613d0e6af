#pragma once
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <webkit2/webkit2.h>

#include "shell/backend.hpp"

namespace vantel::shell::gtk {

// One GTK top-level window with its web view. Main thread only. It reports to
// its sink until the widgets are destroyed; afterwards every call is a no-op.
class WebWindow final : public NativeWindow {
 public:
  static Result<std::unique_ptr<WebWindow>> create(WebKitWebContext* context, const NativeWindowSpec& spec,
                                                   WindowSink& sink);
  ~WebWindow() override;

  void evaluate(const std::string& script) override;
  std::string page_url() const override;
  WindowFacts facts() const override;
  void toggle_maximize() override;
  void close() override;

 private:
  WebWindow(const NativeWindowSpec& spec, WindowSink& sink)
      : m_config(spec.config), m_paint_probe(spec.paint_probe), m_sink(sink) {}
  Result<void> build(WebKitWebContext* context, const NativeWindowSpec& spec);
  GdkWindowState state() const;
  void reveal();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll*, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static void on_first_frame(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static gboolean on_first_frame_wait_over(gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);

  WindowConfig m_config;
  bool m_paint_probe;
  WindowSink& m_sink;
  GtkWindow* m_window = nullptr;  // owned by GTK until its destroy signal
  WebKitWebView* m_view = nullptr;
  WebKitUserContentManager* m_manager = nullptr;  // the view's; kept to disconnect its handler
  // The timeout source that shows the window without a frame; while it is set, the shown window waits,
  // transparent, for its first frame.
  guint m_first_frame_wait = 0;
  int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

}  // namespace vantel::shell::gtk
