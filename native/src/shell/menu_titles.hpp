#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantel::shell {

// The page's languages, as its language tables name them.
inline constexpr std::string_view kPageLanguages[] = {"en", "zh-Hans", "zh-Hant", "ja",    "ko",
                                                      "es", "fr",      "de",      "pt-BR", "ru"};

// The page's choice among them: the first of `preferred` (BCP 47 or POSIX-style
// tags) that it has, else "en". Chinese goes by its script, else by its region
// (Taiwan, Hong Kong, Macau: traditional); every Portuguese is "pt-BR". The
// same rules as page/src/i18n/languages.ts, held to the same cases.
std::string_view choose_page_language(const std::vector<std::string>& preferred);

// The native menu's titles in one language, as macOS words them. "{app}"
// stands for the application's name.
struct MenuTitles {
  std::string_view about, hide, hide_others, show_all, quit;
  std::string_view edit, undo, redo, cut, copy, paste, select_all;
  std::string_view window, close, minimize;
};

// The titles in `language` (one of kPageLanguages; English for any other).
const MenuTitles& menu_titles(std::string_view language);

// `title` with "{app}" replaced by `app_name`.
std::string with_app_name(std::string_view title, std::string_view app_name);

}  // namespace vantel::shell
