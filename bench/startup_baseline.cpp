// The reference for start-up: the smallest WebKitGTK program that does what
// the installer does before its first paint and its version request. It opens
// one fixed 640 x 444 window, serves the same embedded page under the same
// custom scheme, and GETs the version address from a worker thread once the
// window exists. No bridge, no install flow, no reports.
//   startup_baseline <version address>
// With VANTEL_PAINT_PROBE set it logs the same first-paint line as the installer.
#include <brotli/decode.h>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <gtk/gtk.h>
#include <string>
#include <string_view>
#include <thread>
#include <webkit2/webkit2.h>

#include "app/page_assets.hpp"
#include "shell/first_frame.hpp"
#include "shell/gtk/first_frame_watcher.hpp"

namespace {

const vantel::shell::EmbeddedAsset* find_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (const auto& asset : vantel::app::page_assets()) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

const char* mime_type(std::string_view path) {
  if (path.ends_with(".html")) return "text/html";
  if (path.ends_with(".js")) return "text/javascript";
  if (path.ends_with(".css")) return "text/css";
  if (path.ends_with(".png")) return "image/png";
  if (path.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* raw = webkit_uri_scheme_request_get_path(request);
  const auto* asset = find_asset(raw ? raw : "/");
  if (asset == nullptr) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* bytes = static_cast<guint8*>(g_malloc(asset->size > 0 ? asset->size : 1));
  size_t size = asset->size;
  BrotliDecoderDecompress(asset->compressed_size, asset->data, &size, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), mime_type(asset->path));
  g_object_unref(stream);
}

// `probe`: points at whether VANTEL_PAINT_PROBE is set.
void on_first_frame(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer probe) {
  if (*static_cast<const bool*>(probe)) vantel::shell::note_first_frame();
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void request_version(std::string address) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return;
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_perform(curl);
  curl_easy_cleanup(curl);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: startup_baseline <version address>\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "vantel", serve, nullptr, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "vantel");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "vantel");

  GtkWidget* view = webkit_web_view_new_with_context(context);
  const char* wanted = std::getenv("VANTEL_PAINT_PROBE");
  static bool probe = wanted != nullptr && *wanted != '\0';
  vantel::shell::gtk::watch_first_frame(webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view)), on_first_frame,
                                        &probe, probe);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_size_request(view, 640, 444);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "vantel://localhost/");
  gtk_widget_show_all(window);

  std::thread(request_version, std::string(argv[1])).detach();
  gtk_main();
  return 0;
}
