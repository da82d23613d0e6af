/*
 * Builds a GTK window around a web view and turns GTK and WebKit signals into calls on the
 * window's sink. The static handlers get the window back from their user data, so they must be
 * disconnected before it is freed. A window configured as visible is shown transparent at first,
 * and reveal() makes it opaque on the first frame or when the wait runs out, whichever comes
 * first. Once GTK destroys the widgets, the cleared pointers turn later calls into no-ops.
 */
#include "shell/gtk/web_window.hpp"

#include <cstdio>

#include "shell/first_frame.hpp"
#include "shell/gtk/first_frame_watcher.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/navigation.hpp"

namespace vantel::shell::gtk {

namespace {

// Must match the detail in "script-message-received::vantel", which build() connects.
constexpr const char* kMessageChannel = "vantel";

WebWindow& self_of(gpointer data) { return *static_cast<WebWindow*>(data); }

// Until the view has its first frame it draws nothing and the window's own
// background shows through.
void paint_background(GtkWidget* window, std::uint32_t rgb) {
  char css[64];
  // The mask keeps the colour at six hex digits, so the text is 37 characters long and fits the
  // buffer.
  std::snprintf(css, sizeof css, "window { background-color: #%06x; }", static_cast<unsigned>(rgb & 0xffffff));
  auto* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider.
  g_object_unref(provider);
}

}  // namespace

Result<std::unique_ptr<WebWindow>> WebWindow::create(WebKitWebContext* context, const NativeWindowSpec& spec,
                                                     WindowSink& sink) {
  std::unique_ptr<WebWindow> window(new WebWindow(spec, sink));
  // On failure the half-built window is destroyed on return; its pointers are still null, which
  // the destructor accepts.
  if (auto built = window->build(context, spec); !built) return std::unexpected(built.error());
  return window;
}

WebWindow::~WebWindow() {
  // The timeout holds a raw pointer to this object, so it must not outlive it.
  if (m_first_frame_wait) g_source_remove(m_first_frame_wait);
  // The shell keeps its windows until the process ends; should one go
  // earlier, no signal may reach it afterwards.
  if (m_manager) g_signal_handlers_disconnect_by_data(m_manager, this);
  if (m_view) g_signal_handlers_disconnect_by_data(m_view, this);
  if (m_window) {
    // Disconnected before the widget is destroyed, so on_destroy does not run and the sink gets no
    // destroyed() call from here.
    g_signal_handlers_disconnect_by_data(m_window, this);
    gtk_widget_destroy(GTK_WIDGET(m_window));
  }
  if (m_manager) g_object_unref(m_manager);
}

Result<void> WebWindow::build(WebKitWebContext* context, const NativeWindowSpec& spec) {
  auto* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-received::vantel", G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler(manager, kMessageChannel)) {
    // create() deletes this object after the failure, so the handler must not keep pointing to it.
    g_signal_handlers_disconnect_by_data(manager, this);
    g_object_unref(manager);
    return fail("the page bridge channel could not be registered");
  }
  m_manager = manager;  // our own reference, dropped with this object
  std::string bridge(spec.bridge_script);
  auto* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  // Only a window shown at once needs the wait. If the watcher cannot be installed, no timeout is
  // set, m_first_frame_wait stays 0 and the window appears opaque straight away. The wait is
  // counted from here, before the page starts to load.
  if (m_config.visible && watch_first_frame(manager, on_first_frame, this, m_paint_probe)) {
    m_first_frame_wait =
        g_timeout_add(static_cast<guint>(m_config.first_frame_wait.count()), on_first_frame_wait_over, this);
  }

  // Both properties can only be set at construction, hence g_object_new with a null-terminated
  // property list.
  auto* view_widget =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  m_view = WEBKIT_WEB_VIEW(view_widget);
  // What shows until the page paints over it: the page's own colour, not white.
  const std::uint32_t rgb = m_config.background_rgb;
  // Each byte is scaled to the range 0 to 1: 0x336699 becomes 0.2, 0.4, 0.6, fully opaque.
  const GdkRGBA background{((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
  webkit_web_view_set_background_color(m_view, &background);

  auto* settings = webkit_web_view_get_settings(m_view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  // WebKit makes the view a drop target by itself; this takes that away.
  if (!m_config.drag_drop_enabled) gtk_drag_dest_unset(view_widget);
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(m_view, "scroll-event", G_CALLBACK(on_scroll), this);

  auto* window_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  m_window = GTK_WINDOW(window_widget);
  paint_background(window_widget, m_config.background_rgb);
  gtk_window_set_title(m_window, m_config.title.c_str());
  if (!m_config.accessible_name.empty())
    atk_object_set_name(gtk_widget_get_accessible(window_widget), m_config.accessible_name.c_str());
  gtk_window_set_decorated(m_window, m_config.decorations);
  gtk_window_set_deletable(m_window, m_config.closable);
  gtk_window_set_keep_above(m_window, m_config.always_on_top);
  gtk_window_set_focus_on_map(m_window, m_config.focused);
  const int width = static_cast<int>(m_config.width);
  const int height = static_cast<int>(m_config.height);
  if (m_config.resizable) {
    gtk_window_set_default_size(m_window, width, height);
  } else {
    // The request on the view fixes the inner size; a fixed-size window then
    // wraps it exactly.
    gtk_widget_set_size_request(view_widget, width, height);
    gtk_window_set_resizable(m_window, FALSE);
  }
  gtk_container_add(GTK_CONTAINER(window_widget), view_widget);

  g_signal_connect(window_widget, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_widget, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_widget, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_widget, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_widget, "configure-event", G_CALLBACK(on_configure), this);

  webkit_web_view_load_uri(m_view, spec.start_url.c_str());
  // GTK remembers both requests for a window that is not shown yet and applies them when it
  // appears.
  if (m_config.maximized) gtk_window_maximize(m_window);
  if (m_config.fullscreen) gtk_window_fullscreen(m_window);
  if (m_config.visible) {
    // Mapped but transparent: a hidden view would not render its first frame.
    if (m_first_frame_wait) gtk_widget_set_opacity(window_widget, 0.0);
    gtk_widget_show_all(window_widget);
    if (m_config.focused) gtk_window_present(m_window);
  } else {
    // Only the view is marked as shown; the top-level window stays hidden.
    gtk_widget_show(view_widget);
  }
  return {};
}

// Ends the transparent wait. A non-zero m_first_frame_wait means the wait is still on, so the
// later of first frame and timeout finds 0 and does nothing, and the window is reported as shown
// at most once.
void WebWindow::reveal() {
  if (!m_first_frame_wait) return;
  // Also from the source's own callback: GLib lets a source go while it runs.
  g_source_remove(m_first_frame_wait);
  m_first_frame_wait = 0;
  // The window can be destroyed during the wait, since on_destroy leaves the timeout running.
  if (!m_window) return;
  gtk_widget_set_opacity(GTK_WIDGET(m_window), 1.0);
  if (m_paint_probe) note_window_shown();
}

// Runs the script without waiting for it. No callback is passed, so its result and any error are
// dropped.
void WebWindow::evaluate(const std::string& script) {
  if (!m_view) return;
  webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Empty when the view is gone or has no address yet.
std::string WebWindow::page_url() const {
  const char* uri = m_view ? webkit_web_view_get_uri(m_view) : nullptr;
  return uri ? uri : "";
}

// A window that is not realised has no GdkWindow; no flags are set then, so facts() reports it as
// neither maximised, minimised nor fullscreen.
GdkWindowState WebWindow::state() const {
  auto* gdk_window = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
  return gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState{};
}

WindowFacts WebWindow::facts() const {
  WindowFacts facts;
  // This check covers m_view too, because on_destroy clears both pointers together.
  if (!m_window) return facts;
  auto* window = GTK_WIDGET(m_window);
  facts.inner_width = gtk_widget_get_allocated_width(GTK_WIDGET(m_view));
  facts.inner_height = gtk_widget_get_allocated_height(GTK_WIDGET(m_view));
  int width = 0, height = 0;
  gtk_window_get_size(m_window, &width, &height);
  facts.outer_width = width;
  facts.outer_height = height;
  facts.scale = gtk_widget_get_scale_factor(window);
  const char* title = gtk_window_get_title(m_window);
  facts.title = title ? title : "";
  facts.focused = gtk_window_is_active(m_window) != FALSE;
  facts.visible = gtk_widget_get_visible(window) != FALSE;
  facts.enabled = gtk_widget_get_sensitive(window) != FALSE;
  facts.decorated = gtk_window_get_decorated(m_window) != FALSE;
  facts.resizable = gtk_window_get_resizable(m_window) != FALSE;
  facts.closable = gtk_window_get_deletable(m_window) != FALSE;
  const auto state = this->state();
  facts.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  facts.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  facts.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  facts.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
  return facts;
}

void WebWindow::toggle_maximize() {
  if (!m_window) return;
  if (state() & GDK_WINDOW_STATE_MAXIMIZED) {
    gtk_window_unmaximize(m_window);
  } else {
    gtk_window_maximize(m_window);
  }
}

void WebWindow::close() {
  // Takes the same path as the window's close button: on_delete reports CloseRequested first, then
  // GTK destroys the window.
  if (m_window) gtk_window_close(m_window);
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  self_of(data).m_sink.window_event(WindowEvent::CloseRequested);
  return FALSE;  // hooks never keep the window open
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto& self = self_of(data);
  // GTK may emit "destroy" more than once; the sink hears of it once. The pointers are cleared
  // before that call, so anything the sink calls back finds the window already gone.
  if (!self.m_window) return;
  self.m_window = nullptr;
  self.m_view = nullptr;
  self.m_sink.destroyed();
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  self_of(data).m_sink.window_event(WindowEvent::Focused);
  return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  self_of(data).m_sink.window_event(WindowEvent::Unfocused);
  return FALSE;
}

// GTK sends one event for moves and resizes alike, so the last geometry is compared to tell them
// apart. From the initial zeros, an event with 100, 50, 800, 600 reports Moved and then Resized; a
// following 100, 80, 800, 600 reports only Moved. The new values are stored before the sink is
// called.
gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto& self = self_of(data);
  const bool moved = event->x != self.m_x || event->y != self.m_y;
  const bool resized = event->width != self.m_width || event->height != self.m_height;
  self.m_x = event->x;
  self.m_y = event->y;
  self.m_width = event->width;
  self.m_height = event->height;
  if (moved) self.m_sink.window_event(WindowEvent::Moved);
  if (resized) self.m_sink.window_event(WindowEvent::Resized);
  return FALSE;
}

gboolean WebWindow::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  // Ctrl + wheel would zoom the page; swallow it when zooming is off.
  return !self_of(data).m_config.zoom_hotkeys_enabled && (event->state & GDK_CONTROL_MASK) != 0;
}

void WebWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& self = self_of(data);
  // The manager outlives the view through our own reference, so a message after the destruction is
  // dropped here.
  if (!self.m_view) return;
  auto* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  std::string message;
  if (const GLibString text{jsc_value_to_string(value)}) message = text.get();
  self.m_sink.page_message(message);
}

void WebWindow::on_first_frame(WebKitUserContentManager* manager, WebKitJavascriptResult*, gpointer data) {
  // Once: a reload after a crashed web process posts again.
  g_signal_handlers_disconnect_by_func(manager, reinterpret_cast<gpointer>(on_first_frame), data);
  // Logged before reveal(), so "first paint" precedes "window shown" when the frame ends the wait.
  // After a timeout the order is reversed.
  if (self_of(data).m_paint_probe) note_first_frame();
  self_of(data).reveal();
}

gboolean WebWindow::on_first_frame_wait_over(gpointer data) {
  self_of(data).reveal();
  // reveal() has already removed this source; the return value agrees with that.
  return G_SOURCE_REMOVE;
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
  return decide_navigation(decision, type, self_of(data).m_sink);
}

}  // namespace vantel::shell::gtk
