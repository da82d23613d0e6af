/*
 * Derives the state path by appending one fixed component to the per-user base.
 */
#include "tracking/state_dir.hpp"

#include "platform/dirs.hpp"

namespace vantel::tracking {

std::filesystem::path installer_state_dir() { return platform::per_user_base_dir() / "vantel-installer"; }

}  // namespace vantel::tracking
