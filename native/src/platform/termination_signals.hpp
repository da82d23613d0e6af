#pragma once
#include <functional>

#include "platform/result.hpp"

namespace vantel::platform {

// From now on SIGTERM, SIGINT and SIGHUP no longer end the process: each one
// calls `on_signal` with its number on a watcher thread of its own, which must
// hand the work on (for a window, to its event loop) rather than do it there.
// The handlers only write to a pipe, so the signals may arrive at any moment
// on any thread; child processes start with the default dispositions again.
// Call once; the error is the OS description.
Result<void> watch_termination_signals(std::function<void(int signal)> on_signal);

}  // namespace vantel::platform
