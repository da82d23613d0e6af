// The main dispatch queue, as far as the Cocoa backend uses it, for the GNUstep
// build (Debian has no libdispatch). Written from Apple's documentation of
// dispatch_get_main_queue, dispatch_async_f, dispatch_after_f and
// dispatch_time: the main queue is serial, runs its work on the main thread in
// submission order, and is drained by the main run loop in its common modes;
// work given to dispatch_after_f is submitted once its time has come.
//
// Beyond Apple's behaviour the double checks what the backend relies on: work
// that runs off the main thread, or a queue other than the main one, stops the
// process with a message.
#import <Foundation/Foundation.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dispatch/dispatch.h>
#include <mutex>

struct dispatch_queue_s {};

namespace {

dispatch_queue_s g_main_queue;

struct Work {
  void* context;
  dispatch_function_t function;
};

std::mutex g_mutex;
std::deque<Work> g_pending;
bool g_draining = false;  // main thread only: the queue is serial

[[noreturn]] void refuse(const char* what) {
  std::fprintf(stderr, "main-queue double: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

// The run loop's modes that count as "common" on the main thread of an AppKit
// application (NSRunLoopCommonModes): default, modal panels, event tracking.
NSArray* common_modes() {
  return [NSArray arrayWithObjects:NSDefaultRunLoopMode, NSModalPanelRunLoopMode, NSEventTrackingRunLoopMode, nil];
}

std::uint64_t now_nanoseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

// Runs the queue's work on the main thread, one item at a time, never nested.
@interface VantelMainQueueDrainer : NSObject
+ (VantelMainQueueDrainer*)shared;
- (void)drain;
- (void)arm:(NSValue*)work_at;
@end

@implementation VantelMainQueueDrainer

+ (VantelMainQueueDrainer*)shared {
  static VantelMainQueueDrainer* drainer = [[VantelMainQueueDrainer alloc] init];
  return drainer;
}

- (void)drain {
  if (![NSThread isMainThread]) refuse("the main queue was drained off the main thread");
  if (g_draining) return;  // work that spins a nested run loop does not run the next item inside it
  g_draining = true;
  for (;;) {
    Work work;
    {
      std::lock_guard lock(g_mutex);
      if (g_pending.empty()) break;
      work = g_pending.front();
      g_pending.pop_front();
    }
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    work.function(work.context);
    [pool drain];
  }
  g_draining = false;
}

// On the main thread: a timer in the common modes submits the work when due.
- (void)arm:(NSValue*)boxed {
  NSTimer* timer = [NSTimer timerWithTimeInterval:0 target:self selector:@selector(fire:) userInfo:boxed repeats:NO];
  const auto* delayed = static_cast<const std::pair<std::uint64_t, Work>*>([boxed pointerValue]);
  const std::uint64_t now = now_nanoseconds();
  const double seconds = delayed->first > now ? static_cast<double>(delayed->first - now) / 1e9 : 0.0;
  [timer setFireDate:[NSDate dateWithTimeIntervalSinceNow:seconds]];
  for (NSString* mode in common_modes()) [[NSRunLoop currentRunLoop] addTimer:timer forMode:mode];
}

- (void)fire:(NSTimer*)timer {
  NSValue* boxed = [timer userInfo];
  auto* delayed = static_cast<std::pair<std::uint64_t, Work>*>([boxed pointerValue]);
  const Work work = delayed->second;
  delete delayed;
  [timer invalidate];
  dispatch_async_f(&g_main_queue, work.context, work.function);
}

@end

extern "C" {

dispatch_queue_t dispatch_get_main_queue(void) { return &g_main_queue; }

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta) {
  const std::uint64_t base = when == DISPATCH_TIME_NOW ? now_nanoseconds() : when;
  return delta < 0 && static_cast<std::uint64_t>(-delta) > base ? 0 : base + static_cast<std::uint64_t>(delta);
}

void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
  if (queue != &g_main_queue) refuse("only the main queue is modelled");
  {
    std::lock_guard lock(g_mutex);
    g_pending.push_back({context, work});
  }
  // Any thread, with or without a pool of its own: what the wake-up makes goes now.
  @autoreleasepool {
    [[VantelMainQueueDrainer shared] performSelectorOnMainThread:@selector(drain)
                                                      withObject:nil
                                                   waitUntilDone:NO
                                                           modes:common_modes()];
  }
}

void dispatch_after_f(dispatch_time_t when, dispatch_queue_t queue, void* context, dispatch_function_t work) {
  if (queue != &g_main_queue) refuse("only the main queue is modelled");
  auto* delayed = new std::pair<std::uint64_t, Work>(when, Work{context, work});
  @autoreleasepool {
    [[VantelMainQueueDrainer shared] performSelectorOnMainThread:@selector(arm:)
                                                      withObject:[NSValue valueWithPointer:delayed]
                                                   waitUntilDone:NO
                                                           modes:common_modes()];
  }
}

}  // extern "C"
