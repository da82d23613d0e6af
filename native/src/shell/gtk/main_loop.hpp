#pragma once
#include <functional>

namespace vantel::shell::gtk {

// Runs `task` on the main thread's GTK loop. Safe from any thread; exceptions
// thrown by the task are dropped there.
void post_to_main(std::function<void()> task);

}  // namespace vantel::shell::gtk
