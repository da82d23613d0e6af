#pragma once
#import <WebKit/WebKit.h>

#include "shell/backend.hpp"

// Keeps the web view on the page's origin: every navigation and every request
// for a new window is put to the shell, which opens refused link targets in
// the system's handler. No second web view is ever created. Main thread only.
@interface VantelNavigationDelegate : NSObject <WKNavigationDelegate, WKUIDelegate> {
  vantel::shell::WindowSink* m_sink;  // nullptr once the window is gone
}
- (instancetype)initWithSink:(vantel::shell::WindowSink*)sink;
- (void)detach;
@end
