#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantel::test {

// Sets and unsets environment variables for the object's lifetime. Each name
// it touches gets back the value it had before the first change (or its
// absence) when the object goes, also when a failed assertion ends the test
// early. Not for threaded tests.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  // Sets `name` to `value`, or unsets it for nullopt.
  ScopedEnv(const std::string& name, const std::optional<std::string>& value) { assign(name, value); }
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(const std::string& name, const std::string& value) { assign(name, value); }
  void unset(const std::string& name) { assign(name, std::nullopt); }
  void assign(const std::string& name, const std::optional<std::string>& value);
  // Puts `dir` first on PATH.
  void prepend_path(const std::string& dir);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace vantel::test
