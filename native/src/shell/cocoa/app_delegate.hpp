#pragma once
#import <AppKit/AppKit.h>

namespace vantel::shell::cocoa {
class CocoaBackend;
}

// The application's delegate. Quitting (⌘Q, the Dock's Quit, logging out)
// closes every window at once like its close button, so the close hooks run,
// and is answered "now", or "later" while a copy or an install holds the exit:
// the loop keeps running and the answer is yes once it is done. The process
// then ends the shell's way (the before-exit hook, status 0) before AppKit's
// own exit could run static destructors while worker threads still run. A
// log-out or shutdown therefore goes on; it is never cancelled.
@interface VantelAppDelegate : NSObject <NSApplicationDelegate> {
  vantel::shell::cocoa::CocoaBackend* m_backend;  // lives until the process ends
}
- (instancetype)initWithBackend:(vantel::shell::cocoa::CocoaBackend*)backend;
// The timer of a quit answered "later".
- (void)terminationCheck:(NSTimer*)timer;
@end
