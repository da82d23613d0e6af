#include "platform/bring_forward.hpp"

#import <AppKit/AppKit.h>

namespace vantel::platform {

void bring_application_forward(pid_t pid) {
  @autoreleasepool {
    NSRunningApplication* running = [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
    [running activateWithOptions:NSApplicationActivateIgnoringOtherApps];
  }
}

}  // namespace vantel::platform
