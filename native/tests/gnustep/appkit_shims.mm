// What the Cocoa backend calls of current AppKit and CoreGraphics that
// GNUstep lacks, for the GNUstep build. Each follows Apple's documentation of
// the call; none knows about the tests.
#import <AppKit/AppKit.h>
#include <CoreGraphics/CoreGraphics.h>
#include <X11/Xlib.h>
#include <cstdlib>

@implementation NSApplication (VantelMacOSAdditions)

// macOS 10.6: switching to a regular application (Dock icon, menu bar) succeeds.
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy {
  (void)activationPolicy;
  return YES;
}

// macOS 14: the cooperative form of activateIgnoringOtherApps:.
- (void)activate {
  [self activateIgnoringOtherApps:YES];
}

@end

@implementation NSWindow (VantelMacOSAdditions)

// macOS 10.7: the window fills its screen. GNUstep cannot change a window's
// style afterwards, so the full-screen style flag stays unset here.
- (void)toggleFullScreen:(id)sender {
  (void)sender;
  [self setFrame:[[self screen] frame] display:YES];
}

@end

extern "C" {

// NULL when the caller is outside a graphical session: here, when no X
// display can be opened. The dictionary follows the Create rule.
CFDictionaryRef CGSessionCopyCurrentDictionary(void) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  XCloseDisplay(display);
  NSDictionary* session =
      [[NSDictionary alloc] initWithObjectsAndKeys:[NSNumber numberWithBool:YES], @"kCGSessionOnConsoleKey", nil];
  return reinterpret_cast<CFDictionaryRef>(session);
}

// Toll-free bridged: a CoreFoundation object here is a Foundation one.
void CFRelease(CFTypeRef object) { [reinterpret_cast<id>(const_cast<void*>(object)) release]; }

}  // extern "C"
