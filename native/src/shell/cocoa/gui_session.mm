#include "shell/cocoa/gui_session.hpp"

#include <CoreGraphics/CoreGraphics.h>

namespace vantel::shell::cocoa {

bool gui_session_available() {
  // NULL when the caller is outside a Quartz GUI session or the window server is off.
  CFDictionaryRef session = CGSessionCopyCurrentDictionary();
  if (session == nullptr) return false;
  CFRelease(session);
  return true;
}

}  // namespace vantel::shell::cocoa
