#pragma once
#include <string_view>

// Every command and event name the page shares with the native side. The
// page's table is page/src/protocol.ts; protocol_test holds the two equal, so
// keep one declaration a line, in this shape.
namespace vantel::app::protocol {

inline constexpr std::string_view kGetChannelInfo = "get_channel_info";
inline constexpr std::string_view kGetInstallStatus = "get_install_status";
inline constexpr std::string_view kDownloadApp = "download_app";
inline constexpr std::string_view kQuitInstaller = "quit_installer";
inline constexpr std::string_view kOpenInstalledApp = "open_installed_app";
inline constexpr std::string_view kQuitRunningApp = "quit_running_app";
inline constexpr std::string_view kInstallWithPassword = "install_with_password";
inline constexpr std::string_view kShowInstalledApp = "show_installed_app";
// The window shell's own operation; the shell serves it under this name from
// its own operation table, app/ only permits it for the page.
inline constexpr std::string_view kOpenUrl = "plugin:opener|open_url";

inline constexpr std::string_view kDownloadProgress = "download_progress";
inline constexpr std::string_view kInstallStatus = "install_status";

}  // namespace vantel::app::protocol
