#include "shell/cocoa/main_loop.hpp"

#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>
#include <memory>

namespace vantel::shell::cocoa {

namespace {

void run_posted(void* context) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(context));
  @autoreleasepool {
    try {
      (*task)();
    } catch (...) {
      // Nothing may unwind into the dispatch queue.
    }
  }
}

}  // namespace

void post_to_main(std::function<void()> task) {
  dispatch_async_f(dispatch_get_main_queue(), new std::function<void()>(std::move(task)), &run_posted);
}

void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
  dispatch_after_f(dispatch_time(DISPATCH_TIME_NOW, nanoseconds), dispatch_get_main_queue(),
                   new std::function<void()>(std::move(task)), &run_posted);
}

}  // namespace vantel::shell::cocoa
