#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantel::platform {

// The POSIX locale variables that choose the language of messages.
struct LocaleVariables {
  std::string language;  // LANGUAGE: a colon list, consulted only under a real locale
  std::string lc_all;
  std::string lc_messages;
  std::string lang;
};

// "de_DE.UTF-8" → "de-DE", "sr_RS@latin" → "sr-Latn-RS", "pt" → "pt"; empty for
// "C", "POSIX" and anything that is not a locale name.
std::string language_tag_of_posix_locale(std::string_view locale);

// The languages the variables ask for, most preferred first, as BCP 47 tags and
// without repeats: LANGUAGE's list, then the locale that LC_ALL, LC_MESSAGES or
// LANG sets (the first one set wins), as gettext reads them.
std::vector<std::string> languages_of_locale_variables(const LocaleVariables& variables);

// The user's preferred languages as the system lists them (NSLocale on macOS,
// the locale variables on Linux); empty when none is known.
std::vector<std::string> preferred_languages();

}  // namespace vantel::platform
