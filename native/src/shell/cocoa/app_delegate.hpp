#pragma once
#import <AppKit/AppKit.h>

namespace vantel::shell::cocoa {
class CocoaBackend;
}

// The application's delegate. Quitting (⌘Q, the Dock's Quit, logging out)
// closes every window like its close button, so the close hooks run, and is
// answered "later": once the last window is gone the answer is yes, and the
// process ends the shell's way (the before-exit hook, status 0) before AppKit's
// own exit could run static destructors while worker threads still run. A
// log-out or shutdown therefore goes on; it is never cancelled.
@interface VantelAppDelegate : NSObject <NSApplicationDelegate> {
  vantel::shell::cocoa::CocoaBackend* m_backend;  // lives until the process ends
}
- (instancetype)initWithBackend:(vantel::shell::cocoa::CocoaBackend*)backend;
@end
