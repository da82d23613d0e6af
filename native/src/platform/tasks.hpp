#pragma once
#include <functional>

namespace vantel::platform {

// Runs `task` on a new detached thread. Tasks are few, long and blocking
// (transfers, child processes, pauses), so a fixed pool would starve.
// Exceptions must not escape `task`.
void spawn_detached(std::function<void()> task);

}  // namespace vantel::platform
