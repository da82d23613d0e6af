// Linux only: the Linux side of preferred_languages() in platform/preferred_languages.hpp.
#include "platform/preferred_languages.hpp"

#include <cstdlib>

namespace vantel::platform {

namespace {

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::vector<std::string> preferred_languages() {
  return languages_of_locale_variables(
      {env_text("LANGUAGE"), env_text("LC_ALL"), env_text("LC_MESSAGES"), env_text("LANG")});
}

}  // namespace vantel::platform
