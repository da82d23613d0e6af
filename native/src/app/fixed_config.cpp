/*
 * Fills a shell::Context from constants and build-time data, and has no error result.
 * fixed_context() is the entry point: it takes the window from main_window(), the allow list from
 * page_permissions(), and the page and icon from the generated getters. The set-up hook later
 * finds the window by its label, and run() sets paint_probe on the finished context before it
 * starts the shell.
 */
#include "app/fixed_config.hpp"

#include "app/page_assets.hpp"
#include "app/protocol.hpp"

namespace vantel::app {

namespace {

shell::WindowConfig main_window() {
  shell::WindowConfig window;
  // set_up_main_window() looks this label up and fails when no window has it, so the two strings
  // must change together.
  window.label = "main";
  window.title = "";
  // The title bar stays empty; a screen reader still names the window.
  window.accessible_name = "Vantel Installer";
  window.url = "index.html";
  window.width = 640.0;
  window.height = 444.0;
  // Sizing and maximizing are separate flags: the fixed 640 by 444 window still declares itself
  // maximizable, in line with the toggle_maximize entry in the permission list.
  window.resizable = false;
  window.maximizable = true;
  window.minimizable = true;
  window.closable = true;
  window.decorations = true;
  window.visible = true;
  window.focused = true;
  window.fullscreen = false;
  window.maximized = false;
  window.always_on_top = false;
  window.zoom_hotkeys_enabled = false;
  window.drag_drop_enabled = true;
  window.background_rgb = 0xE2EFFD;  // the page's own background (page/src/styles.css)
  return window;
}

// Everything else the shell offers is refused, notably starting a drag and any
// operation that moves, resizes, shows, hides, closes or creates a window.
std::vector<std::string> page_permissions() {
  // Each entry joins a plugin name and an operation with a bar, as in plugin:window|title. Closing
  // the window is absent, so the page quits through the quit_installer command, which calls
  // close() from native code. The installer's own commands are not in this list;
  // dispatch_command() matches them by name. kOpenUrl needs the explicit std::string because a
  // string_view does not convert to one implicitly.
  return {
      // page events
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:event|emit",
      "plugin:event|emit_to",
      // application information
      "plugin:app|name",
      "plugin:app|version",
      "plugin:app|identifier",
      "plugin:app|bundle_type",
      "plugin:app|shell_version",
      // window queries
      "plugin:window|get_all_windows",
      "plugin:window|inner_position",
      "plugin:window|outer_position",
      "plugin:window|inner_size",
      "plugin:window|outer_size",
      "plugin:window|scale_factor",
      "plugin:window|title",
      "plugin:window|theme",
      "plugin:window|current_monitor",
      "plugin:window|primary_monitor",
      "plugin:window|available_monitors",
      "plugin:window|monitor_from_point",
      "plugin:window|cursor_position",
      "plugin:window|is_focused",
      "plugin:window|is_visible",
      "plugin:window|is_enabled",
      "plugin:window|is_decorated",
      "plugin:window|is_resizable",
      "plugin:window|is_maximizable",
      "plugin:window|is_minimizable",
      "plugin:window|is_closable",
      "plugin:window|is_maximized",
      "plugin:window|is_minimized",
      "plugin:window|is_fullscreen",
      "plugin:window|is_always_on_top",
      // window action: the double click on a drag region
      "plugin:window|toggle_maximize",
      // web-view queries
      "plugin:webview|get_all_webviews",
      "plugin:webview|webview_position",
      "plugin:webview|webview_size",
      "plugin:webview|toggle_devtools",
      // URL opener
      std::string(protocol::kOpenUrl),
      "plugin:opener|reveal_item_in_dir",
      // path utilities
      "plugin:path|basename",
      "plugin:path|dirname",
      "plugin:path|extname",
      "plugin:path|is_absolute",
      "plugin:path|join",
      "plugin:path|normalize",
      "plugin:path|resolve",
      "plugin:path|resolve_directory",
      // images
      "plugin:image|new",
      "plugin:image|from_bytes",
      "plugin:image|from_path",
      "plugin:image|rgba",
      "plugin:image|size",
      // menus
      "plugin:menu|new",
      "plugin:menu|create_default",
      "plugin:menu|get",
      "plugin:menu|items",
      "plugin:menu|append",
      "plugin:menu|prepend",
      "plugin:menu|insert",
      "plugin:menu|remove",
      "plugin:menu|remove_at",
      "plugin:menu|popup",
      "plugin:menu|text",
      "plugin:menu|set_text",
      "plugin:menu|is_enabled",
      "plugin:menu|set_enabled",
      "plugin:menu|is_checked",
      "plugin:menu|set_checked",
      "plugin:menu|set_icon",
      "plugin:menu|set_accelerator",
      "plugin:menu|set_as_app_menu",
      "plugin:menu|set_as_window_menu",
      "plugin:menu|set_as_help_menu",
      "plugin:menu|set_as_windows_menu",
      // tray icon
      "plugin:tray|new",
      "plugin:tray|get_by_id",
      "plugin:tray|remove_by_id",
      "plugin:tray|set_icon",
      "plugin:tray|set_icon_as_template",
      "plugin:tray|set_menu",
      "plugin:tray|set_show_menu_on_left_click",
      "plugin:tray|set_temp_dir_path",
      "plugin:tray|set_title",
      "plugin:tray|set_tooltip",
      "plugin:tray|set_visible",
      // resources
      "plugin:resources|close",
  };
}

}  // namespace

shell::Context fixed_context() {
  shell::Context context;
  // Designated initializers must keep the order in which the identity type declares its members,
  // so a new field goes in at its declared place.
  context.identity = {
      .product_name = "vantel-installer", .version = "0.1.0", .identifier = "com.vantel-pd.vantel-installer"};
  context.windows = {main_window()};
  context.allowed_operations = page_permissions();
  context.assets = page_assets();
  // The getter returns a span, which owns nothing: it only views the icon bytes generated at build
  // time.
  context.window_icon_png = window_icon_png();
  return context;
}

}  // namespace vantel::app
