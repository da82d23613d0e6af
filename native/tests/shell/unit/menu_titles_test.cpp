/*
 * Holds the native menu titles to three rules: which language a list of preferred languages leads
 * to, what each language's table must contain, and how the application name enters a title. The
 * language cases are read at run time from a JSON file in the page's source tree under
 * VANTEL_SOURCE_DIR, so that tree must be present when the test runs. The other two tests need no
 * file.
 */
#include "shell/menu_titles.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace vantel::shell {
namespace {

// The page's own cases: the menus speak the language the page shows.
TEST(MenuTitles, ChooseTheLanguageThePageChooses) {
  std::ifstream file(std::string(VANTEL_SOURCE_DIR) + "/page/src/i18n/language_choice_cases.json");
  ASSERT_TRUE(file) << "the page's language choice cases are missing";
  std::stringstream text;
  text << file.rdbuf();
  const auto cases = nlohmann::json::parse(text.str());
  // An empty array would let the loop below pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const auto name = c.at("name").get<std::string>();
    EXPECT_EQ(choose_page_language(c.at("preferred").get<std::vector<std::string>>()),
              c.at("language").get<std::string>())
        << "case: " << name;
  }
}

TEST(MenuTitles, EveryLanguageHasEveryTitleAndTheNameWhereItBelongs) {
  for (std::string_view language : kPageLanguages) {
    const MenuTitles& t = menu_titles(language);
    const std::string_view named[] = {t.about, t.hide, t.quit};
    const std::string_view plain[] = {t.hide_others, t.show_all, t.edit,       t.undo,   t.redo,  t.cut,
                                      t.copy,        t.paste,    t.select_all, t.window, t.close, t.minimize};
    for (std::string_view title : named) {
      EXPECT_NE(title.find("{app}"), std::string_view::npos) << "case: " << language << " " << title;
    }
    for (std::string_view title : plain) {
      EXPECT_FALSE(title.empty()) << "case: " << language;
      EXPECT_EQ(title.find('{'), std::string_view::npos) << "case: " << language << " " << title;
    }
    // Only English has English titles.
    if (language != "en") {
      EXPECT_NE(t.quit, menu_titles("en").quit) << "case: " << language;
    }
  }
  // A language outside kPageLanguages gets the English titles. Adding "nl" to the list would make
  // this line and the check in the loop contradict each other.
  EXPECT_EQ(menu_titles("nl").quit, menu_titles("en").quit);
}

TEST(MenuTitles, TheNameTakesThePlaceholdersPlace) {
  EXPECT_EQ(with_app_name(menu_titles("en").quit, "Vantel Installer"), "Quit Vantel Installer");
  EXPECT_EQ(with_app_name(menu_titles("ja").about, "Vantel Installer"), "Vantel Installerについて");
  EXPECT_EQ(with_app_name(menu_titles("de").hide, "Vantel Installer"), "Vantel Installer ausblenden");
  // A title without the placeholder comes back unchanged.
  EXPECT_EQ(with_app_name("Edit", "Vantel Installer"), "Edit");
}

}  // namespace
}  // namespace vantel::shell
