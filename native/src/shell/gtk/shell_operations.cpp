/*
 * Answers the page's shell requests from a table that maps method names to functions.
 * run_shell_operation looks the name up and hands the function a Call, which bundles the app, the
 * calling window and the JSON parameters and does the argument checks. The operations run to
 * completion on the spot and answer with JSON or an error text; a returned nullptr is JSON null, a
 * success without a value, not a failure. Permission is not checked here, so the caller must have
 * done that first.
 */
#include "shell/gtk/shell_operations.hpp"

#include <functional>
#include <string>
#include <unordered_map>

#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/navigation.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/page_protocol.hpp"

namespace vantel::shell::gtk {

namespace {

using json = nlohmann::json;

// Holds references only, so it must not outlive the run_shell_operation call that made it.
struct Call {
  GtkApp& app;
  WebWindow& window;
  const json& params;

  // Fails alike for a missing argument, for one of another type and for parameters that are not an
  // object: {"url": 5} gives "the argument url is missing".
  Result<std::string> text(const char* name) const {
    auto found = params.is_object() ? params.find(name) : params.end();
    if (found == params.end() || !found->is_string()) return fail(std::string("the argument ") + name + " is missing");
    return found->get<std::string>();
  }
  // An absent argument and an explicit null both come back as null, so callers cannot tell them
  // apart.
  json value(const char* name) const {
    auto found = params.is_object() ? params.find(name) : params.end();
    return found == params.end() ? json(nullptr) : *found;
  }
  // The GDK window exists only once the widget is realised; before that no flag is set, and the
  // questions about maximised, minimised or fullscreen answer false.
  GdkWindowState state() const {
    auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.gtk_window()));
    return gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState{};
  }
  int scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window.gtk_window())); }
};

using Operation = std::function<Result<json>(const Call&)>;

// Stops at the first window that fails, so windows earlier in the list have already been sent the
// event when the error is returned.
Result<json> emit_to_all(const Call& call) {
  auto event = call.text("event");
  if (!event) return std::unexpected(event.error());
  for (auto& window : call.app.live_windows()) {
    if (auto sent = window->emit(*event, call.value("payload")); !sent) return std::unexpected(sent.error());
  }
  return nullptr;
}

Result<json> emit_to_target(const Call& call) {
  auto event = call.text("event");
  if (!event) return std::unexpected(event.error());
  auto target = call.value("target");
  // The target may be a plain label or an object holding one: "main" and {"label": "main"} reach
  // the same window. An object without a label turns into null and fails the string check below.
  if (target.is_object()) target = target.value("label", json(nullptr));
  if (!target.is_string()) return fail("the argument target is missing");
  auto window = call.app.get_window(target.get<std::string>());
  if (!window) return nullptr;  // nobody listens under that label
  if (auto sent = window->emit(*event, call.value("payload")); !sent) return std::unexpected(sent.error());
  return nullptr;
}

Result<json> listen(const Call& call) {
  auto event = call.text("event");
  if (!event) return std::unexpected(event.error());
  // Nothing is stored here: once the name passes, the page's handler value goes back as the
  // answer, or null if it sent none.
  if (!valid_event_name(*event)) return fail("invalid event name \"" + *event + "\"");
  return call.value("handler");
}

Result<json> open_url(const Call& call) {
  if (!call.app.registrations().url_opener) return fail("plugin:opener|open_url is not supported");
  auto url = call.text("url");
  if (!url) return std::unexpected(url.error());
  // open_external does no check of its own, so the scheme has to be tested before it is called.
  if (!opener_scheme_allowed(*url)) return fail("only http, https, mailto and tel addresses can be opened");
  if (auto opened = open_external(*url); !opened) return std::unexpected(opened.error());
  return nullptr;
}

// Built on the first call and kept until the process ends. The keys are views of string literals,
// which live as long, so looking up a method copies no text.
const std::unordered_map<std::string_view, Operation>& operations() {
  static const std::unordered_map<std::string_view, Operation> table{
      {"plugin:event|listen", listen},
      {"plugin:event|unlisten", [](const Call&) -> Result<json> { return nullptr; }},
      {"plugin:event|emit", emit_to_all},
      {"plugin:event|emit_to", emit_to_target},
      {"plugin:app|name", [](const Call& c) -> Result<json> { return c.app.context().identity.product_name; }},
      {"plugin:app|version", [](const Call& c) -> Result<json> { return c.app.context().identity.version; }},
      {"plugin:app|identifier", [](const Call& c) -> Result<json> { return c.app.context().identity.identifier; }},
      {"plugin:window|get_all_windows",
       [](const Call& c) -> Result<json> {
         json labels = json::array();
         for (auto& window : c.app.live_windows()) labels.push_back(window->label());
         return labels;
       }},
      {"plugin:window|inner_size",
       [](const Call& c) -> Result<json> {
         auto* view = GTK_WIDGET(c.window.web_view());
         // GTK measures in logical units; the page gets device pixels, so a view 800 wide at scale
         // 2 is reported as 1600.
         return json{{"width", gtk_widget_get_allocated_width(view) * c.scale()},
                     {"height", gtk_widget_get_allocated_height(view) * c.scale()}};
       }},
      {"plugin:window|outer_size",
       [](const Call& c) -> Result<json> {
         int width = 0, height = 0;
         gtk_window_get_size(c.window.gtk_window(), &width, &height);
         return json{{"width", width * c.scale()}, {"height", height * c.scale()}};
       }},
      {"plugin:window|scale_factor", [](const Call& c) -> Result<json> { return c.scale(); }},
      {"plugin:window|title",
       [](const Call& c) -> Result<json> {
         const char* title = gtk_window_get_title(c.window.gtk_window());
         return std::string(title ? title : "");
       }},
      {"plugin:window|is_focused",
       [](const Call& c) -> Result<json> { return gtk_window_is_active(c.window.gtk_window()) != FALSE; }},
      {"plugin:window|is_visible",
       [](const Call& c) -> Result<json> { return gtk_widget_get_visible(GTK_WIDGET(c.window.gtk_window())) != FALSE; }},
      {"plugin:window|is_enabled",
       [](const Call& c) -> Result<json> {
         return gtk_widget_get_sensitive(GTK_WIDGET(c.window.gtk_window())) != FALSE;
       }},
      {"plugin:window|is_decorated",
       [](const Call& c) -> Result<json> { return gtk_window_get_decorated(c.window.gtk_window()) != FALSE; }},
      {"plugin:window|is_resizable",
       [](const Call& c) -> Result<json> { return gtk_window_get_resizable(c.window.gtk_window()) != FALSE; }},
      {"plugin:window|is_closable",
       [](const Call& c) -> Result<json> { return gtk_window_get_deletable(c.window.gtk_window()) != FALSE; }},
      {"plugin:window|is_maximizable", [](const Call& c) -> Result<json> { return c.window.config().maximizable; }},
      {"plugin:window|is_minimizable", [](const Call& c) -> Result<json> { return c.window.config().minimizable; }},
      {"plugin:window|is_maximized",
       [](const Call& c) -> Result<json> { return (c.state() & GDK_WINDOW_STATE_MAXIMIZED) != 0; }},
      {"plugin:window|is_minimized",
       [](const Call& c) -> Result<json> { return (c.state() & GDK_WINDOW_STATE_ICONIFIED) != 0; }},
      {"plugin:window|is_fullscreen",
       [](const Call& c) -> Result<json> { return (c.state() & GDK_WINDOW_STATE_FULLSCREEN) != 0; }},
      {"plugin:window|is_always_on_top",
       [](const Call& c) -> Result<json> { return (c.state() & GDK_WINDOW_STATE_ABOVE) != 0; }},
      {"plugin:window|toggle_maximize",
       [](const Call& c) -> Result<json> {
         // A window that may not be maximised is left alone, and the page still gets a success.
         if (!c.window.config().maximizable) return nullptr;
         if (c.state() & GDK_WINDOW_STATE_MAXIMIZED) {
           gtk_window_unmaximize(c.window.gtk_window());
         } else {
           gtk_window_maximize(c.window.gtk_window());
         }
         return nullptr;
       }},
      {"plugin:opener|open_url", open_url},
  };
  return table;
}

}  // namespace

Result<nlohmann::json> run_shell_operation(GtkApp& app, WebWindow& window, std::string_view method,
                                           const nlohmann::json& params) {
  auto found = operations().find(method);
  if (found == operations().end()) return fail(std::string(method) + " is not supported");
  return found->second(Call{app, window, params});
}

}  // namespace vantel::shell::gtk
