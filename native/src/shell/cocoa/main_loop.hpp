#pragma once
#include <chrono>
#include <functional>

namespace vantel::shell::cocoa {

// Runs `task` on the main thread through the main dispatch queue, in posting
// order. Safe from any thread; an exception the task throws is dropped there.
void post_to_main(std::function<void()> task);
// The same, once `delay` has passed.
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task);

}  // namespace vantel::shell::cocoa
