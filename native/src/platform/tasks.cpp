/*
 * Hands a task to a new thread that cannot be joined; std::thread throws std::system_error when
 * none can start.
 */
#include "platform/tasks.hpp"

#include <thread>

namespace vantel::platform {

void spawn_detached(std::function<void()> task) { std::thread(std::move(task)).detach(); }

}  // namespace vantel::platform
