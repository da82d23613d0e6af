#pragma once
#include <filesystem>

#include "install/failure.hpp"
#include "platform/result.hpp"

namespace vantel::install {

// Where downloads go: $TMPDIR when it is set and not empty, else the system's
// default (/tmp; the per-user temporary directory on macOS).
std::filesystem::path temporary_directory();

// The directory with its symbolic links resolved, when it and every directory
// above it belong to the effective user or root and no one else can write
// there, except in a sticky directory of root's (the rule OpenSSH holds its
// key files to). Otherwise the error says which directory fails and why.
Result<std::filesystem::path> directory_only_we_control(const std::filesystem::path& directory);

// Where the package goes: temporary_directory() when no one else controls it
// (see directory_only_we_control); else `state_dir`/packages, made private
// (0700), after a log line that says why. Fails when that directory cannot be
// made ours.
FlowResult<std::filesystem::path> package_directory(const std::filesystem::path& state_dir);

}  // namespace vantel::install
