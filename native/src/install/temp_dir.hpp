#pragma once
#include <filesystem>

namespace vantel {

// Where downloads go: $TMPDIR when it is set and not empty, else /tmp.
std::filesystem::path temporary_directory();

}  // namespace vantel
