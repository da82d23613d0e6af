/*
 * Checks, case by case, how POSIX locale names become BCP 47 language tags and how a set of locale
 * variables becomes an ordered list of such tags. An empty tag stands for a name without a usable
 * language.
 */
#include "platform/preferred_languages.hpp"

#include <gtest/gtest.h>

namespace vantel::platform {
namespace {

TEST(LanguageTagOfPosixLocale, WritesTheLocaleAsABcp47Tag) {
  const std::pair<std::string, std::string> cases[] = {
      {"de_DE.UTF-8", "de-DE"},
      {"zh_CN.utf8", "zh-CN"},
      {"zh_TW.UTF-8", "zh-TW"},
      {"pt_BR", "pt-BR"},
      {"ja", "ja"},
      {"ru_RU.KOI8-R", "ru-RU"},
      {"es_419.UTF-8", "es-419"},
      {"sr_RS@latin", "sr-Latn-RS"},
      {"de_DE@euro", "de-DE"},
      {"ast_ES.UTF-8", "ast-ES"},
      {"EN_us", "en-US"},
      {"C", ""},
      {"C.UTF-8", ""},
      {"POSIX", ""},
      {"", ""},
      {"en_", ""},
      {"de-DE", ""},
      {"/usr/share/locale/de", ""},
      {"german", ""},
  };
  for (const auto& [locale, tag] : cases) EXPECT_EQ(language_tag_of_posix_locale(locale), tag) << "case: " << locale;
}

TEST(LanguagesOfLocaleVariables, ReadsThemInGettextsOrder) {
  struct Case {
    std::string name;
    // Filled by position in the cases below: LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    LocaleVariables variables;
    std::vector<std::string> expected;
  };
  // LANGUAGE only adds to a locale set by the other three, and that locale's tag closes the list
  // unless already there. So `:fr::xx_y:pt_BR` with LANG `en_GB.UTF-8` loses its empty entries and
  // `xx_y`, then gains `en-GB`.
  const Case cases[] = {
      {"LANG alone", {"", "", "", "de_DE.UTF-8"}, {"de-DE"}},
      {"LC_MESSAGES before LANG", {"", "", "ja_JP.UTF-8", "en_US.UTF-8"}, {"ja-JP"}},
      {"LC_ALL before both", {"", "ru_RU.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8"}, {"ru-RU"}},
      {"LANGUAGE's list first", {"zh_TW:zh_CN:en", "", "", "zh_TW.UTF-8"}, {"zh-TW", "zh-CN", "en"}},
      {"LANGUAGE with empty and bad entries", {":fr::xx_y:pt_BR", "", "", "en_GB.UTF-8"}, {"fr", "pt-BR", "en-GB"}},
      {"LANGUAGE ignored under C", {"de:fr", "C", "", "de_DE.UTF-8"}, {}},
      {"LANGUAGE ignored without a locale", {"de:fr", "", "", ""}, {}},
      {"C.UTF-8 names no language", {"", "", "", "C.UTF-8"}, {}},
      {"nothing set", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(languages_of_locale_variables(c.variables), c.expected) << "case: " << c.name;
}

}  // namespace
}  // namespace vantel::platform
