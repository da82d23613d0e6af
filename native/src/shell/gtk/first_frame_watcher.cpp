/*
 * Connects scripts injected into the page with native callbacks through WebKit's message channels.
 * Each watcher registers its channel, connects the signal for it and then adds the script that
 * posts there. The caller's callback receives the first-frame message, while the language message
 * is handled here and goes to the log.
 */
#include "shell/gtk/first_frame_watcher.hpp"

#include "shell/first_frame.hpp"
#include "shell/gtk/glib_ptr.hpp"

namespace vantel::shell::gtk {

namespace {

void on_page_language(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  auto* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  // The JSC call returns a newly allocated string, which GLibString frees.
  const GLibString text{jsc_value_to_string(value)};
  if (text) note_page_language(text.get());
}

// Only under the probe: production pages carry no script they do not need.
void watch_page_language(WebKitUserContentManager* manager) {
  if (!webkit_user_content_manager_register_script_message_handler_in_world(manager, kPageLanguageChannel,
                                                                            kFirstFrameWorld)) {
    // Without the channel the language goes unlogged; the first-frame watcher still works.
    return;
  }
  // The part after "::" must equal kPageLanguageChannel, or the handler never runs.
  g_signal_connect(manager, "script-message-received::vantelPageLanguage", G_CALLBACK(on_page_language), nullptr);
  auto* script =
      webkit_user_script_new_for_world(kPageLanguageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kFirstFrameWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

bool watch_first_frame(WebKitUserContentManager* manager, FirstFrameCallback on_frame, gpointer data,
                       bool paint_probe) {
  // Registered before connecting, so a failure leaves no handler to take back.
  if (!webkit_user_content_manager_register_script_message_handler_in_world(manager, kFirstFrameChannel,
                                                                            kFirstFrameWorld)) {
    return false;
  }
  g_signal_connect(manager, "script-message-received::vantelFirstFrame", G_CALLBACK(on_frame), data);
  auto* watcher =
      webkit_user_script_new_for_world(kFirstFrameScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kFirstFrameWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, watcher);
  // The manager holds its own reference to the script by now.
  webkit_user_script_unref(watcher);
  if (paint_probe) watch_page_language(manager);
  return true;
}

}  // namespace vantel::shell::gtk
