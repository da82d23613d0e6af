#pragma once
#include <filesystem>
#include <optional>

namespace vantel::platform {

// $HOME when it is an absolute path, else the password database's entry.
std::optional<std::filesystem::path> home_dir();

// The variable's value when it is set to an absolute path.
std::optional<std::filesystem::path> absolute_env_path(const char* name);

// Where per-user state lives: the configuration directory, else the home
// directory, else the current directory. Read from the environment on every call.
std::filesystem::path per_user_base_dir();

}  // namespace vantel::platform
