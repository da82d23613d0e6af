#pragma once
#include <span>

namespace vantel::shell {

// The page-side bridge (bridge.js), compiled in by the build.
std::span<const unsigned char> bridge_script();

}  // namespace vantel::shell
