/*
 * Answers the web view's requests under the application scheme from the embedded asset table.
 * Registration hands WebKit the table's address, and each request then passes an origin check, a
 * path lookup and decompression before its bytes go out as a 200 response. A failure at one of
 * these steps ends the request with an error instead.
 */
#include "shell/gtk/asset_scheme.hpp"

#include <libsoup/soup.h>
#include <string>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ref.hpp"
#include "shell/page_protocol.hpp"

namespace vantel::shell::gtk {

namespace {

// The error code is the same for every cause; only `text` tells them apart.
void finish_not_found(WebKitURISchemeRequest* request, const std::string& text) {
  const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

std::string decoded_path(WebKitURISchemeRequest* request) {
  const char* raw = webkit_uri_scheme_request_get_path(request);
  std::string path = raw ? raw : "/";
  // Unescaping yields null for a malformed escape or an encoded NUL, and the raw path is then
  // looked up as it stands. "/a%20b.js" becomes "/a b.js".
  if (const GLibString decoded{g_uri_unescape_string(path.c_str(), nullptr)}) path = decoded.get();
  return path;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& table = *static_cast<const AssetTable*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr || !is_app_origin(uri)) {
    finish_not_found(request, "unknown host");
    return;
  }
  const auto* asset = lookup_asset(table, decoded_path(request));
  if (asset == nullptr) {
    finish_not_found(request, "the page has no index.html");
    return;
  }
  auto bytes = decompress_asset(*asset);
  if (!bytes) {
    finish_not_found(request, bytes.error());
    return;
  }
  // Moved to the heap so that the GBytes can point into the string without copying it; the free
  // function deletes it with the last reference to the bytes.
  auto* owned = new std::string(std::move(*bytes));
  const GLibPtr<GBytes, g_bytes_unref> body(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned));
  // The stream holds its own reference to the bytes, so `body` can drop its one on return.
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body.get()));
  const auto length = static_cast<gint64>(g_bytes_get_size(body.get()));
  auto response = GObjectRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
  const std::string type(content_type_for(asset->path));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // The page's fetch() sees headers only, not the response's MIME type.
  auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  soup_message_headers_set_content_length(headers, length);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable* table) {
  const std::string scheme(kAppScheme);
  // The cast only gets the pointer through gpointer; serve() turns it back into a const table.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AssetTable*>(table), nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace vantel::shell::gtk
