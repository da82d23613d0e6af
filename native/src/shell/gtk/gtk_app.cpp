/*
 * Runs the GTK application from start-up to exit. run_backend initialises GTK, opens the
 * configured windows, runs the setup hook and enters the main loop. Each window reports back as it
 * goes away, the last one ends the loop, and finish() then ends the process. The window list keeps
 * its entries after a window has gone, so lookups filter by alive() and a separate count decides
 * when to quit.
 */
#include "shell/gtk/gtk_app.hpp"

#include <cstdio>
#include <exception>
#include <unistd.h>

#include "shell/bridge_script.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/gobject_ref.hpp"
#include "shell/gtk/web_window.hpp"

namespace vantel::shell::gtk {

namespace {

Result<void> set_default_icon(std::span<const unsigned char> png) {
  if (png.empty()) return {};
  auto loader = GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  GError* error = nullptr;
  // A failed write skips the close, so `error` is set at most once.
  if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &error) ||
      !gdk_pixbuf_loader_close(loader.get(), &error)) {
    std::string text = error ? error->message : "unreadable image";
    g_clear_error(&error);
    return fail("the window icon cannot be read: " + text);
  }
  // The loader owns the pixbuf; GTK takes its own reference before the loader goes.
  gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader.get()));
  return {};
}

// Turns an exception into an error result, so a throwing hook stops start-up just as a failing one
// does.
Result<void> call_setup(const SetupHook& setup, App& app) {
  try {
    return setup(app);
  } catch (const std::exception& error) {
    return fail(std::string("the setup hook failed: ") + error.what());
  } catch (...) {
    return fail("the setup hook failed");
  }
}

}  // namespace

GtkApp::GtkApp(Registrations registrations, Context context)
    : m_registrations(std::move(registrations)), m_context(std::move(context)) {
  auto script = bridge_script();
  m_bridge_source.assign(reinterpret_cast<const char*>(script.data()), script.size());
  m_web_context = webkit_web_context_get_default();
}

WindowPtr GtkApp::get_window(std::string_view label) const {
  for (const auto& window : m_windows) {
    if (window->alive() && window->label() == label) return window;
  }
  return nullptr;
}

Result<void> GtkApp::on_window_event(const WindowPtr& window, WindowEventHook hook) {
  for (const auto& own : m_windows) {
    // A foreign or dead window matches no entry and gets the error below.
    if (own == window && own->alive()) {
      own->add_hook(std::move(hook));
      return {};
    }
  }
  return fail("the window is not a live window of this application");
}

void GtkApp::set_before_exit(std::function<void()> hook) { m_before_exit = std::move(hook); }

// The copies share ownership, so the windows stay valid while the caller walks the result.
std::vector<std::shared_ptr<WebWindow>> GtkApp::live_windows() const {
  std::vector<std::shared_ptr<WebWindow>> live;
  for (const auto& window : m_windows) {
    if (window->alive()) live.push_back(window);
  }
  return live;
}

Result<void> GtkApp::open_windows() {
  if (auto icon = set_default_icon(m_context.window_icon_png); !icon) return icon;
  // Must come before the windows, whose pages load from this scheme.
  register_asset_scheme(m_web_context, &m_context.assets);
  for (const auto& config : m_context.windows) {
    auto window = WebWindow::create(*this, config);
    if (!window) return std::unexpected(window.error());
    m_windows.push_back(std::move(*window));
    ++m_live_windows;
  }
  return {};
}

void GtkApp::window_destroyed() {
  // With two windows the count goes 2, 1, 0, and only the second one to go quits the loop.
  if (--m_live_windows == 0) gtk_main_quit();
}

void GtkApp::finish() {
  // What the hook throws is swallowed so that the flush and the exit still happen.
  if (m_before_exit) {
    try {
      m_before_exit();
    } catch (...) {
    }
  }
  // _exit does not flush stdio, so buffered output would be lost without this.
  std::fflush(nullptr);
  // Worker threads may still run: leave without destructors or atexit handlers.
  _exit(0);
}

// Returns only when start-up fails; otherwise finish() ends the process, which is why no return
// follows it.
Result<void> run_backend(Registrations registrations, Context context) {
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display");
  // Lives until the process ends; signal handlers point into it.
  auto* app = new GtkApp(std::move(registrations), std::move(context));
  if (auto opened = app->open_windows(); !opened) return opened;
  if (app->registrations().setup) {
    if (auto set_up = call_setup(app->registrations().setup, *app); !set_up) return set_up;
  }
  // The setup hook may already have closed every window; the loop would then have no last window
  // to end it.
  if (app->has_live_windows()) gtk_main();
  app->finish();
}

}  // namespace vantel::shell::gtk

namespace vantel::shell {

Result<void> run_backend(Registrations registrations, Context context) {
  return gtk::run_backend(std::move(registrations), std::move(context));
}

}  // namespace vantel::shell
