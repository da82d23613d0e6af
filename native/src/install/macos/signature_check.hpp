#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "install/failure.hpp"

namespace vantel::install {

// Both checks run system tools by name on PATH, each within `limit`, let their
// diagnostics reach the caller's standard error, and fail with a text naming
// the check and the path when a tool rejects the item, ends abnormally, runs
// past its limit (then it is ended) or cannot be started. With an
// empty `team_id` any valid signature passes; otherwise the publisher must be
// that team. A refusal that a fresh download cannot mend (unsigned, another
// team or publisher) has the kind Publisher; every other error (the item was
// changed after signing, a tool failed) has the kind Signature.

// The application bundle and all code nested in it carry a valid, intact code
// signature: `codesign --verify --deep --strict [-R=<requirement>] <app>`, the
// requirement being `anchor apple generic and certificate leaf[subject.OU] =
// "<team_id>"`.
FlowResult<void> verify_app_signature(const std::filesystem::path& app, std::string_view team_id = {},
                                      std::chrono::milliseconds limit = std::chrono::minutes(2));

// The installer package passes the system's install policy (a valid signature
// from a trusted, notarised identity): `spctl --assess --type install <package>`;
// then its signing certificate, as `pkgutil --check-signature <package>` lists
// it, is a Developer ID Installer certificate of the team.
FlowResult<void> verify_package_signature(const std::filesystem::path& package, std::string_view team_id = {},
                                          std::chrono::milliseconds limit = std::chrono::minutes(2));

}  // namespace vantel::install
