/*
 * Changes environment variables and undoes the changes in the destructor, using the values noted
 * in m_saved.
 */
#include "support/scoped_env.hpp"

#include <algorithm>
#include <cstdlib>
#include <ranges>

namespace vantel::test {

namespace {

void apply(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

std::optional<std::string> current(const std::string& name) {
  // The value is copied because a later setenv may invalidate the pointer. A variable set to
  // nothing stays distinct from an absent one.
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

ScopedEnv::~ScopedEnv() {
  for (const auto& [name, value] : m_saved | std::views::reverse) apply(name, value);
}

void ScopedEnv::assign(const std::string& name, const std::optional<std::string>& value) {
  // Only the first change saves a value: prepending twice to a PATH of "/bin" still restores
  // "/bin".
  if (std::ranges::none_of(m_saved, [&](const auto& saved) { return saved.first == name; }))
    m_saved.emplace_back(name, current(name));
  apply(name, value);
}

void ScopedEnv::prepend_path(const std::string& dir) {
  const auto path = current("PATH");
  set("PATH", path ? dir + ":" + *path : dir);
}

}  // namespace vantel::test
