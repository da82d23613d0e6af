// Stand-in for the CoreGraphics call the Cocoa backend uses (CGSession.h),
// from Apple's documentation. Syntax check only.
#pragma once
#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

// NULL when the caller is not in a Quartz GUI session or the window server is off.
CFDictionaryRef CGSessionCopyCurrentDictionary(void);

#ifdef __cplusplus
}
#endif
