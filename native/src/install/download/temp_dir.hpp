#pragma once
#include <filesystem>

namespace vantel::install {

// Where downloads go: $TMPDIR when it is set and not empty, else the system's
// default (/tmp; the per-user temporary directory on macOS).
std::filesystem::path temporary_directory();

}  // namespace vantel::install
