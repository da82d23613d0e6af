/*
 * Queues a heap copy of the task as a one-shot GLib source; the destroy notify frees that copy,
 * even if the source never ran.
 */
#include "shell/gtk/main_loop.hpp"

#include <glib.h>

namespace vantel::shell::gtk {

void post_to_main(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        // An exception must not unwind through GLib's C frames.
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace vantel::shell::gtk
