#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "install/install_state.hpp"
#include "platform/http_client.hpp"
#include "platform/result.hpp"
#include "shell/window.hpp"

namespace vantel {

// Streams the package at `url` into temporary_directory() / package_file_name(url),
// writing each chunk through as it arrives. Sends download_progress (the
// percentage) at most once per 200 ms plus once for the last byte, recording
// each value sent in `state`. Logs a line per chunk and one at the end.
// On failure the bytes already written stay in the file.
Result<std::filesystem::path> download_package(platform::HttpClient& client, const std::string& url,
                                               shell::Window& window, InstallState& state);

// The address's last path segment without its query string or fragment, not
// percent-decoded; empty when the address ends with "/".
std::string package_file_name(std::string_view url);

// The path in double quotes with quotes, backslashes and control characters
// escaped ("\"/tmp/a\\\"b.dmg\""); bytes that are not UTF-8 as \xNN.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace vantel
