#pragma once
#include <filesystem>

namespace vantel::tracking {

// The directory `vantel-installer` under the per-user base directory, where
// the client identifier and the pending-event queue live: the default that
// app/ reads once and hands on in TrackingSettings. Read from the environment;
// not created.
std::filesystem::path installer_state_dir();

}  // namespace vantel::tracking
