#pragma once
#import <WebKit/WebKit.h>

#include "shell/backend.hpp"

// Receives the bridge's messages on the "vantel" channel. Only string bodies
// from the main frame of the page's own origin reach the shell; the web view's
// content controller holds this handler, so it must not hold the controller.
// Main thread only.
@interface VantelPageBridge : NSObject <WKScriptMessageHandler> {
  vantel::shell::WindowSink* m_sink;  // nullptr once the window is gone
}
- (instancetype)initWithSink:(vantel::shell::WindowSink*)sink;
- (void)detach;
@end
