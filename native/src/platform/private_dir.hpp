#pragma once
#include <filesystem>

#include "platform/result.hpp"

namespace vantel::platform {

// Makes `directory` a directory of the effective user's that no one else can
// enter: created with mode 0700 where missing (missing parents with the
// umask's modes), an existing one narrowed to 0700. Refused when something
// else stands at the name (a symbolic link included) or another user owns it.
// The error is the OS description, or a text of ours naming the directory.
Result<void> ensure_private_directory(const std::filesystem::path& directory);

}  // namespace vantel::platform
