/*
 * Links the first-frame script in the page to a native callback: it registers the channel,
 * connects the signal and last adds the script that posts on it.
 */
#include "shell/gtk/first_frame_watcher.hpp"

#include "shell/first_frame.hpp"

namespace vantel::shell::gtk {

bool watch_first_frame(WebKitUserContentManager* manager, FirstFrameCallback on_frame, gpointer data) {
  if (!webkit_user_content_manager_register_script_message_handler_in_world(manager, kFirstFrameChannel,
                                                                            kFirstFrameWorld)) {
    return false;
  }
  // The detail after `::` must spell the same name as kFirstFrameChannel, or the callback never
  // runs.
  g_signal_connect(manager, "script-message-received::vantelFirstFrame", G_CALLBACK(on_frame), data);
  auto* watcher =
      webkit_user_script_new_for_world(kFirstFrameScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kFirstFrameWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, watcher);
  // The manager keeps its own reference to the script.
  webkit_user_script_unref(watcher);
  return true;
}

}  // namespace vantel::shell::gtk
