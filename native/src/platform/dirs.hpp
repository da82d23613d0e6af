#pragma once
#include <filesystem>
#include <optional>

namespace vantel::platform {

// $HOME when it is an absolute path, else the password database's entry.
std::optional<std::filesystem::path> home_dir();

// $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config.
std::optional<std::filesystem::path> user_config_dir();

// Where per-user state lives: the configuration directory, else the home
// directory, else the current directory. Read from the environment on every call.
std::filesystem::path per_user_base_dir();

}  // namespace vantel::platform
