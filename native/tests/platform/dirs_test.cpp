#include "platform/dirs.hpp"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vantel::platform {
namespace {

// Sets or unsets one environment variable for the life of the object.
class EnvValue {
 public:
  EnvValue(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_saved = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvValue() {
    if (m_saved) {
      ::setenv(m_name, m_saved->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }

 private:
  const char* m_name;
  std::optional<std::string> m_saved;
};

TEST(PerUserBaseDir, PrefersAnAbsoluteXdgConfigHomeThenHomeConfig) {
  const std::filesystem::path account_home = ::getpwuid(::getuid())->pw_dir;
  struct Case {
    const char* name;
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
    EnvValue xdg("XDG_CONFIG_HOME", c.xdg);
    EnvValue home("HOME", c.home);
    EXPECT_EQ(per_user_base_dir(), c.expected) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace vantel::platform
