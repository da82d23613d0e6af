// Names of current AppKit that GNUstep's headers lack, from Apple's
// documentation; included ahead of every checked file. Syntax check only.
#pragma once
#import <AppKit/AppKit.h>

// NSEventType's names since macOS 10.12.
static const NSEventType NSEventTypeApplicationDefined = NSApplicationDefined;

// NSEventModifierFlags' names since macOS 10.12.
static const NSUInteger NSEventModifierFlagShift = NSShiftKeyMask;
static const NSUInteger NSEventModifierFlagOption = NSAlternateKeyMask;
static const NSUInteger NSEventModifierFlagCommand = NSCommandKeyMask;

// Full screen (macOS 10.7) and the activation policy (macOS 10.6).
static const NSWindowCollectionBehavior NSWindowCollectionBehaviorFullScreenNone = 1 << 9;

@interface NSWindow (VantelMacOSAdditions)
- (void)toggleFullScreen:(id)sender;
@end

// NSAccessibility's settable label (macOS 10.10). Declared only: the backend
// asks respondsToSelector: first, so where it is missing the call is skipped.
@interface NSWindow (VantelAccessibility)
- (void)setAccessibilityLabel:(NSString*)accessibilityLabel;
@end

@interface NSApplication (VantelMacOSAdditions)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
// macOS 14.
- (void)activate;
@end
