#pragma once
#import <AppKit/AppKit.h>

namespace vantel::shell::cocoa {
class CocoaBackend;
}

// The application's delegate. Quitting (⌘Q, the Dock's Quit, logging out)
// never ends the process here: it closes every window like its close button,
// so the close hooks run, and the process then ends by the shell's exit rule
// once the last window is gone. terminate: itself would run static
// destructors while worker threads are still running.
@interface VantelAppDelegate : NSObject <NSApplicationDelegate> {
  vantel::shell::cocoa::CocoaBackend* m_backend;  // lives until the process ends
}
- (instancetype)initWithBackend:(vantel::shell::cocoa::CocoaBackend*)backend;
@end
