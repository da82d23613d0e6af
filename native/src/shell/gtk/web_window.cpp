#include "shell/gtk/web_window.hpp"


#include "platform/log.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/navigation.hpp"
#include "shell/gtk/paint_probe.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/page_protocol.hpp"

namespace vantel::shell::gtk {

namespace {

constexpr const char* kMessageChannel = "vantel";

WebWindow& self_of(gpointer data) { return *static_cast<WebWindow*>(data); }

std::string start_url(const std::string& path) {
  std::string url(kAppOrigin);
  if (path.empty() || path.front() != '/') url += '/';
  return url + path;
}

}  // namespace

Result<std::shared_ptr<WebWindow>> WebWindow::create(GtkApp& app, const WindowConfig& config) {
  std::shared_ptr<WebWindow> window(new WebWindow(app, config));
  if (auto built = window->build(); !built) return std::unexpected(built.error());
  return window;
}

Result<void> WebWindow::build() {
  auto* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-received::vantel", G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler(manager, kMessageChannel)) {
    g_object_unref(manager);
    return fail("the page bridge channel could not be registered");
  }
  auto* script = webkit_user_script_new(m_app.bridge_source().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  auto* view_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_app.web_context(),
                                              "user-content-manager", manager, nullptr));
  g_object_unref(manager);  // the view holds its own reference
  m_view = WEBKIT_WEB_VIEW(view_widget);
  attach_paint_probe(m_view);

  auto* settings = webkit_web_view_get_settings(m_view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  if (!m_config.drag_drop_enabled) gtk_drag_dest_unset(view_widget);
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(m_view, "scroll-event", G_CALLBACK(on_scroll), this);

  auto* window_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  m_window = GTK_WINDOW(window_widget);
  gtk_window_set_title(m_window, m_config.title.c_str());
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
  m_alive = true;

  webkit_web_view_load_uri(m_view, start_url(m_config.url).c_str());
  if (m_config.maximized) gtk_window_maximize(m_window);
  if (m_config.fullscreen) gtk_window_fullscreen(m_window);
  if (m_config.visible) {
    gtk_widget_show_all(window_widget);
    if (m_config.focused) gtk_window_present(m_window);
  } else {
    gtk_widget_show(view_widget);
  }
  return {};
}

Result<void> WebWindow::gone_error() const { return fail("the window \"" + m_config.label + "\" is gone"); }

Result<void> WebWindow::emit(std::string_view event, const nlohmann::json& payload) {
  if (!valid_event_name(event)) return fail("invalid event name \"" + std::string(event) + "\"");
  if (!alive()) return gone_error();
  post_to_main([self = shared_from_this(), script = event_script(event, payload)] { self->evaluate(script); });
  return {};
}

Result<void> WebWindow::close() {
  if (!alive()) return gone_error();
  // Same path as the user's close: the hooks see CloseRequested first.
  post_to_main([self = shared_from_this()] {
    if (self->alive()) gtk_window_close(self->m_window);
  });
  return {};
}

void WebWindow::evaluate(const std::string& script) {
  if (!alive()) return;
  webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebWindow::deliver(WindowEvent event) {
  // A hook may register further hooks; they see the next event.
  auto hooks = m_hooks;
  for (auto& hook : hooks) {
    try {
      hook(event);
    } catch (const std::exception& error) {
      platform::log_line(std::string("window event hook failed: ") + error.what());
    } catch (...) {
      platform::log_line("window event hook failed");
    }
  }
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  self_of(data).deliver(WindowEvent::CloseRequested);
  return FALSE;  // hooks never keep the window open
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto& self = self_of(data);
  if (!self.m_alive.exchange(false)) return;
  self.m_window = nullptr;
  self.m_view = nullptr;
  self.deliver(WindowEvent::Destroyed);
  self.m_app.window_destroyed();
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  self_of(data).deliver(WindowEvent::Focused);
  return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  self_of(data).deliver(WindowEvent::Unfocused);
  return FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto& self = self_of(data);
  const bool moved = event->x != self.m_x || event->y != self.m_y;
  const bool resized = event->width != self.m_width || event->height != self.m_height;
  self.m_x = event->x;
  self.m_y = event->y;
  self.m_width = event->width;
  self.m_height = event->height;
  if (moved) self.deliver(WindowEvent::Moved);
  if (resized) self.deliver(WindowEvent::Resized);
  return FALSE;
}

gboolean WebWindow::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  // Ctrl + wheel would zoom the page; swallow it when zooming is off.
  return !self_of(data).m_config.zoom_hotkeys_enabled && (event->state & GDK_CONTROL_MASK) != 0;
}

void WebWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& self = self_of(data);
  if (!self.alive()) return;
  auto* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  std::string message(text ? text : "");
  g_free(text);
  try {
    handle_page_message(self.m_app, self, message);
  } catch (...) {
    // Nothing may cross back into WebKit; the page's call stays unanswered.
  }
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
  auto& self = self_of(data);
  return decide_navigation(decision, type, self.m_app.registrations().url_opener.has_value());
}

}  // namespace vantel::shell::gtk
