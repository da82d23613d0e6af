#pragma once
#include <span>

#include "shell/asset_table.hpp"

namespace vantel::app {

// Generated at build time from dist/ (the page build) and native/icons/.
shell::AssetTable page_assets();
// The default window icon: a 32 x 33 PNG.
std::span<const unsigned char> window_icon_png();

}  // namespace vantel::app
