// Says whether this process may record the screen. Without the permission
// screencapture still exits 0 but the shot shows only the wallpaper, so the
// end-to-end job logs this before its first screenshot.
#include <CoreGraphics/CoreGraphics.h>
#include <stdio.h>

int main(void) {
  if (CGPreflightScreenCaptureAccess()) {
    puts("screen recording permission: granted");
  } else {
    puts("screen recording permission: not granted (a screenshot may show only the wallpaper)");
  }
  return 0;
}
