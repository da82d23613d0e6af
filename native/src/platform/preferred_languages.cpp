/*
 * Derives an ordered list of language tags, such as "en-GB", from the values of the POSIX locale
 * variables. languages_of_locale_variables picks the locale in force, and
 * language_tag_of_posix_locale converts it and each entry of the LANGUAGE list; an empty tag means
 * that a name stands for no language, and such names are left out.
 */
#include "platform/preferred_languages.hpp"

#include <algorithm>

#include "platform/ascii_case.hpp"

namespace vantel::platform {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_of(std::string_view text, bool (*test)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

// A region is two letters or three digits.
bool is_region(std::string_view text) {
  return (text.size() == 2 && all_of(text, is_alpha)) || (text.size() == 3 && all_of(text, is_digit));
}

std::string ascii_uppered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The modifiers glibc's locales use for a script.
std::string_view script_of_modifier(std::string_view modifier) {
  if (modifier == "latin") return "Latn";
  if (modifier == "cyrillic") return "Cyrl";
  if (modifier == "devanagari") return "Deva";
  return {};
}

}  // namespace

std::string language_tag_of_posix_locale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  std::string_view modifier;
  // The parts are cut from the back, so that no earlier part keeps a later one's text:
  // "sr_RS.UTF-8@latin" loses "latin", then "UTF-8", then "RS", and becomes "sr-Latn-RS".
  if (auto at = locale.find('@'); at != std::string_view::npos) {
    modifier = locale.substr(at + 1);
    locale = locale.substr(0, at);
  }
  if (auto dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
  std::string_view region;
  if (auto underscore = locale.find('_'); underscore != std::string_view::npos) {
    region = locale.substr(underscore + 1);
    locale = locale.substr(0, underscore);
    if (!is_region(region)) return {};
  }
  // The length check also turns away "C" and "POSIX", which name no language.
  if (locale.size() < 2 || locale.size() > 3 || !all_of(locale, is_alpha)) return {};
  std::string tag = ascii_lowered(locale);
  // Other modifiers are dropped: "de_DE@euro" gives "de-DE".
  if (auto script = script_of_modifier(modifier); !script.empty()) tag += "-" + std::string(script);
  if (!region.empty()) tag += "-" + ascii_uppered(region);
  return tag;
}

std::vector<std::string> languages_of_locale_variables(const LocaleVariables& variables) {
  // The first variable that is not empty decides alone: with LC_ALL set to "C", LANG is not
  // consulted and the result is empty.
  std::string_view locale = !variables.lc_all.empty()        ? variables.lc_all
                            : !variables.lc_messages.empty() ? variables.lc_messages
                                                             : variables.lang;
  std::string locale_tag = language_tag_of_posix_locale(locale);
  std::vector<std::string> tags;
  auto add = [&tags](std::string tag) {
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  };
  // gettext ignores LANGUAGE under the C locale, so that programs stay untranslated there.
  if (!locale_tag.empty()) {
    std::string_view list = variables.language;
    while (!list.empty()) {
      auto colon = list.find(':');
      add(language_tag_of_posix_locale(list.substr(0, colon)));
      list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
  }
  // The locale's own tag comes last, as the fallback: LANGUAGE "de:en_GB:de" with LANG
  // "fr_FR.UTF-8" gives de, en-GB, fr-FR.
  add(std::move(locale_tag));
  return tags;
}

}  // namespace vantel::platform
