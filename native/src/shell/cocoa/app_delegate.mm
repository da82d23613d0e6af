#include "shell/cocoa/app_delegate.hpp"

#include "shell/cocoa/cocoa_backend.hpp"

@implementation VantelAppDelegate

- (instancetype)initWithBackend:(vantel::shell::cocoa::CocoaBackend*)backend {
  self = [super init];
  if (self != nil) m_backend = backend;
  return self;
}

- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
  (void)sender;
  m_backend->close_all_windows();
  return NSTerminateCancel;
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
  (void)sender;
  return NO;  // the shell ends the process itself
}

@end
