// Stand-in for the few CoreFoundation types and calls the macOS code uses,
// from Apple's documentation. GNUstep's Foundation has no CoreFoundation.
// Syntax check only.
#pragma once
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// As a plain const void*, this lets each reference type below convert to it without a cast, so
// CFRelease takes any of them. The reverse needs a cast in C++.
typedef const void* CFTypeRef;
typedef long CFIndex;
typedef unsigned char Boolean;
typedef int32_t OSStatus;
typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFData* CFDataRef;
typedef const struct __CFURL* CFURLRef;
typedef struct __CFError* CFErrorRef;
typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;

typedef int32_t CFRunLoopRunResult;

// Gives up one reference. The caller owes this call for what a function with Copy or Create in its
// name returned, and must not pass NULL.
void CFRelease(CFTypeRef object);
const uint8_t* CFDataGetBytePtr(CFDataRef data);
CFIndex CFDataGetLength(CFDataRef data);
CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);

CFRunLoopRef CFRunLoopGetCurrent(void);
void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
// Runs only sources added under the same mode. With returnAfterSourceHandled set it may return
// before the seconds are up, so waiting for one particular event takes a loop around it.
CFRunLoopRunResult CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
void CFRunLoopStop(CFRunLoopRef loop);

#ifdef __cplusplus
}
#endif
