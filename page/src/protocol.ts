// Every command and event name the page shares with the native side.

export const kGetChannelInfo = 'get_channel_info';
export const kGetInstallStatus = 'get_install_status';
export const kDownloadApp = 'download_app';
export const kQuitInstaller = 'quit_installer';
export const kOpenInstalledApp = 'open_installed_app';
export const kQuitRunningApp = 'quit_running_app';
export const kInstallWithPassword = 'install_with_password';
export const kShowInstalledApp = 'show_installed_app';
// The window shell's own operation; it opens http and https addresses only.
export const kOpenUrl = 'plugin:opener|open_url';

export const kDownloadProgress = 'download_progress';
export const kInstallStatus = 'install_status';
