#pragma once
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/asset_table.hpp"

namespace vantel::shell {

struct AppIdentity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

// One window the shell creates at start-up. Sizes are logical pixels of the
// web view's area (the inner size).
struct WindowConfig {
  std::string label;
  std::string title;
  // What assistive technology calls the window, whatever its title bar shows; none when empty.
  std::string accessible_name;
  std::string url = "index.html";  // a path in the asset table
  double width = 800;
  double height = 600;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focused = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool zoom_hotkeys_enabled = false;
  bool drag_drop_enabled = true;
  // 0xRRGGBB the view shows until the page paints over it.
  std::uint32_t background_rgb = 0xFFFFFF;
  // A visible window is shown once its page has produced its first frame, so
  // the user never sees an empty or half-drawn view; a page that never paints
  // still gets its window after this long.
  std::chrono::milliseconds first_frame_wait{500};
};

// Everything fixed at build time that the shell runs from.
struct Context {
  AppIdentity identity;
  std::vector<WindowConfig> windows;
  // Shell operations ("plugin:event|listen", ...) the page may call; every
  // other one is refused. Application commands are not gated here.
  std::vector<std::string> allowed_operations;
  AssetTable assets;
  std::span<const unsigned char> window_icon_png;  // default icon of every window; may be empty
  // Log the first-frame probe lines (shell/first_frame.hpp).
  bool paint_probe = false;
};

}  // namespace vantel::shell
