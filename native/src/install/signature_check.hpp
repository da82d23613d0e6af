#pragma once
#include <filesystem>

#include "platform/result.hpp"

namespace vantel {

// Both checks run a system tool by name on PATH, let its diagnostics reach the
// caller's standard error, and fail with a text naming the check and the path
// when the tool rejects the item, ends abnormally or cannot be started.

// The application bundle and all code nested in it carry a valid, intact code
// signature: `codesign --verify --deep --strict <app>`.
Result<void> verify_app_signature(const std::filesystem::path& app);

// The installer package passes the system's install policy (a valid signature
// from a trusted, notarised identity): `spctl --assess --type install <package>`.
Result<void> verify_package_signature(const std::filesystem::path& package);

}  // namespace vantel
