// macOS only: the macOS side of preferred_languages() in platform/preferred_languages.hpp.
// NSLocale's list is the user's own order from System Settings, not the one this
// program's localizations would narrow it to.
#include "platform/preferred_languages.hpp"

#import <Foundation/Foundation.h>

namespace vantel::platform {

std::vector<std::string> preferred_languages() {
  std::vector<std::string> tags;
  @autoreleasepool {
    for (id language in [NSLocale preferredLanguages]) {
      if (![language isKindOfClass:[NSString class]]) continue;
      const char* bytes = [static_cast<NSString*>(language) UTF8String];  // NULL when it cannot be converted
      if (bytes && *bytes) tags.emplace_back(bytes);
    }
  }
  return tags;
}

}  // namespace vantel::platform
