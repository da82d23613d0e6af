#pragma once
#include <webkit2/webkit2.h>

namespace vantel::shell::gtk {

// Installs the first-frame watcher (shell/first_frame.hpp) in the view's
// content manager and connects `on_frame` to its channel with `data`; under
// the paint probe also the page-language watcher. False when the channel
// cannot be registered; nothing is connected then.
using FirstFrameCallback = void (*)(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
bool watch_first_frame(WebKitUserContentManager* manager, FirstFrameCallback on_frame, gpointer data, bool paint_probe);

}  // namespace vantel::shell::gtk
