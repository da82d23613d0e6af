/*
 * Measures when a window first paints, in a chain of one-shot steps: the finished load runs a
 * script, the script waits two animation frames and posts a message, and the message logs the
 * time. Both handlers disconnect themselves when they fire, so later loads in the same view add no
 * log line.
 */
#include "shell/gtk/paint_probe.hpp"

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/log.hpp"

namespace vantel::shell::gtk {

namespace {

constexpr const char* kProbeChannel = "vantelPaintProbe";
// rAF callbacks run before a frame is drawn: the second one runs once the
// first frame with the loaded page has been produced.
constexpr const char* kSecondFrameScript =
    "requestAnimationFrame(() => requestAnimationFrame(() => "
    "window.webkit.messageHandlers.vantelPaintProbe.postMessage('')));";

void on_frame(WebKitUserContentManager* manager, WebKitJavascriptResult*, gpointer) {
  g_signal_handlers_disconnect_by_func(manager, reinterpret_cast<gpointer>(on_frame), nullptr);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The cast keeps the product in 64 bits: 12 s and 500 ns give 12000000500.
  const long long nanoseconds = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  platform::log_line("[PROBE] first paint, monotonic_ns=" + std::to_string(nanoseconds));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
  webkit_web_view_evaluate_javascript(view, kSecondFrameScript, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void attach_paint_probe(WebKitWebView* view) {
  const char* wanted = std::getenv("VANTEL_PAINT_PROBE");
  // An empty value counts as unset.
  if (wanted == nullptr || *wanted == '\0') return;
  auto* manager = webkit_web_view_get_user_content_manager(view);
  // Without the channel the script would have nowhere to post, so a failed registration connects
  // neither signal.
  if (!webkit_user_content_manager_register_script_message_handler(manager, kProbeChannel)) return;
  g_signal_connect(manager, "script-message-received::vantelPaintProbe", G_CALLBACK(on_frame), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace vantel::shell::gtk
