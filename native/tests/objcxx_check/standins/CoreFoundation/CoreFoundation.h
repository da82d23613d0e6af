// Stand-in for the few CoreFoundation types and calls the macOS code uses,
// from Apple's documentation. GNUstep's Foundation has no CoreFoundation.
// Syntax check only.
#pragma once
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const void* CFTypeRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFString* CFStringRef;

void CFRelease(CFTypeRef object);

#ifdef __cplusplus
}
#endif
