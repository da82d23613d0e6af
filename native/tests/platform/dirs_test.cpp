/*
 * Checks how per_user_base_dir chooses between XDG_CONFIG_HOME, HOME and the account's home
 * directory, by setting both variables for each table row and comparing the returned path.
 */
#include "platform/dirs.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include "support/scoped_env.hpp"

namespace vantel::platform {
namespace {

TEST(PerUserBaseDir, PrefersAnAbsoluteXdgConfigHomeThenHomeConfig) {
  // Read from the password database, which does not depend on HOME, so it gives the expected
  // fallback on whatever account runs the test.
  const std::filesystem::path account_home = ::getpwuid(::getuid())->pw_dir;
  struct Case {
    const char* name;
    // nullopt is the row without the variable, which is kept distinct from the row with an empty
    // string.
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::filesystem::path expected;
  };
  const std::vector<Case> cases = {
      {"absolute XDG_CONFIG_HOME", "/x/config", "/h", "/x/config"},
      {"relative XDG_CONFIG_HOME is ignored", "rel/config", "/h", "/h/.config"},
      {"empty XDG_CONFIG_HOME is ignored", "", "/h", "/h/.config"},
      {"no XDG_CONFIG_HOME", std::nullopt, "/h", "/h/.config"},
      {"no HOME: the account's home", std::nullopt, std::nullopt, account_home / ".config"},
      {"relative HOME: the account's home", std::nullopt, "rel", account_home / ".config"},
  };
  for (const auto& c : cases) {
    test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    test::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(per_user_base_dir(), c.expected) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace vantel::platform
