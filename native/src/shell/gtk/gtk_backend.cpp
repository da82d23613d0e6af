/*
 * Puts GTK and WebKitGTK behind the shell's backend interface. make_backend initialises GTK before
 * it builds the object; prepare then sets the icon and registers the asset scheme on the web
 * context that create_window passes to each window. run_loop blocks until quit ends the loop.
 */
#include "shell/gtk/gtk_backend.hpp"

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ref.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/navigation.hpp"
#include "shell/gtk/web_window.hpp"

namespace vantel::shell::gtk {

namespace {

Result<void> set_default_icon(std::span<const unsigned char> png) {
  if (png.empty()) return {};
  auto loader = GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  GErrorPtr error;
  // Each call has its own error slot, which hands over to `error` when the condition has been
  // evaluated, before the body reads it.
  if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), error_out(error)) ||
      !gdk_pixbuf_loader_close(loader.get(), error_out(error))) {
    std::string text = error ? error->message : "unreadable image";
    return fail("the window icon cannot be read: " + text);
  }
  gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader.get()));
  return {};
}

}  // namespace

GtkBackend::GtkBackend() : m_web_context(webkit_web_context_get_default()) {}

void GtkBackend::post(std::function<void()> task) { post_to_main(std::move(task)); }

Result<void> GtkBackend::prepare(std::span<const unsigned char> window_icon_png, const AssetTable& assets) {
  if (auto icon = set_default_icon(window_icon_png); !icon) return icon;
  // WebKit keeps this address for later requests, so `assets` must not be a temporary.
  register_asset_scheme(m_web_context, &assets);
  return {};
}

Result<std::unique_ptr<NativeWindow>> GtkBackend::create_window(const NativeWindowSpec& spec, WindowSink& sink) {
  auto window = WebWindow::create(m_web_context, spec, sink);
  if (!window) return std::unexpected(window.error());
  return std::unique_ptr<NativeWindow>(std::move(*window));
}

// Without `gtk::` the name would find this member and call itself.
Result<void> GtkBackend::open_external(std::string_view url) { return gtk::open_external(url); }

void GtkBackend::run_loop() { gtk_main(); }

void GtkBackend::quit() { gtk_main_quit(); }

}  // namespace vantel::shell::gtk

namespace vantel::shell {

Result<std::unique_ptr<Backend>> make_backend() {
  // Unlike gtk_init, the check variant returns when no display opens, so the caller gets an error
  // instead of a dead process.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display");
  return std::make_unique<gtk::GtkBackend>();
}

}  // namespace vantel::shell
