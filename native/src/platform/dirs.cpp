/*
 * Works out per-user directories from the environment, with the password database and the current
 * directory as fallbacks. A lookup without a usable answer yields nullopt, and the caller moves on
 * to the next source.
 */
#include "platform/dirs.hpp"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/system.hpp"

namespace vantel::platform {
namespace {

std::optional<std::filesystem::path> password_database_home() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system suggests no size; 16384 bytes serve then.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  // `pw_dir` points into `buffer`; the path copies it before the buffer goes.
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> absolute_env_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> home_dir() {
  if (auto home = absolute_env_path("HOME")) return home;
  return password_database_home();
}

std::filesystem::path per_user_base_dir() {
  if (auto config = user_config_dir()) return *config;
  if (auto home = home_dir()) return *home;
  // With an error code, a current directory that cannot be read gives "." instead of an exception.
  std::error_code error;
  auto current = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : current;
}

}  // namespace vantel::platform
