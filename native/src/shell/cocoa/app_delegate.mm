#include "shell/cocoa/app_delegate.hpp"

#include "shell/cocoa/cocoa_backend.hpp"

@implementation VantelAppDelegate

- (instancetype)initWithBackend:(vantel::shell::cocoa::CocoaBackend*)backend {
  self = [super init];
  if (self != nil) m_backend = backend;
  return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  (void)notification;
  // A program started from a terminal or by the Finder comes to the front with its window.
  vantel::shell::cocoa::activate_application();
}

- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
  (void)sender;
  return m_backend->termination_requested() ? NSTerminateLater : NSTerminateNow;
}

- (void)terminationCheck:(NSTimer*)timer {
  (void)timer;
  m_backend->termination_check();
}

- (void)applicationWillTerminate:(NSNotification*)notification {
  (void)notification;
  m_backend->finish();
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
  (void)sender;
  return NO;  // the shell ends the process itself
}

@end
