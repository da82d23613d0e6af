// macOS only: the macOS side of platform/running_apps.hpp, through AppKit's
// list of running applications. Manual retain/release: everything here is
// autoreleased or unowned.
#include "platform/running_apps.hpp"

#import <AppKit/AppKit.h>
#include <string>

namespace vantel::platform {
namespace {

NSString* standard_path(NSURL* url) { return url != nil ? [[url URLByStandardizingPath] path] : nil; }

}  // namespace

std::vector<int> processes_running_bundle(const std::filesystem::path& bundle) {
  std::vector<int> pids;
  @autoreleasepool {
    NSString* root = [[NSString stringWithUTF8String:bundle.c_str()] stringByStandardizingPath];
    if (root == nil) return pids;
    NSString* inside = [root stringByAppendingString:@"/"];
    const pid_t self = [[NSProcessInfo processInfo] processIdentifier];
    for (NSRunningApplication* app in [[NSWorkspace sharedWorkspace] runningApplications]) {
      if ([app processIdentifier] == self || [app isTerminated]) continue;
      NSString* bundle_path = standard_path([app bundleURL]);
      NSString* executable = standard_path([app executableURL]);
      if ((bundle_path != nil && [bundle_path isEqualToString:root]) ||
          (executable != nil && [executable hasPrefix:inside])) {
        pids.push_back([app processIdentifier]);
      }
    }
  }
  return pids;
}

Result<void> ask_to_quit(int pid) {
  @autoreleasepool {
    NSRunningApplication* app = [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
    // Gone already: nothing is left to ask.
    if (app == nil || [app isTerminated]) return {};
    if (![app terminate]) return fail("the application did not accept the request to quit");
  }
  return {};
}

}  // namespace vantel::platform
