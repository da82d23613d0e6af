#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "install/download/network_limits.hpp"
#include "install/failure.hpp"
#include "install/install_state.hpp"
#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "platform/result.hpp"

namespace vantel::install {

// Streams the package at `url` into package_directory(state_dir) /
// package_file_name(url) (TMPDIR when no one else controls it), writing each
// chunk through as it arrives. Shows the percentage through `state`
// (show_download_progress) at most once per 200 ms plus once for the last
// byte, and a value held back by that rule once its 200 ms are up. Logs a line
// per chunk and one at the end.
//
// A transient fault (see retry_schedule.hpp) is retried as
// limits.download_retry says: until its attempts in a row have added no byte
// to the file, or its most attempts in all; `state` shows the wait between
// them (on `clock`, which also paces the events) and the log has one line per
// retry. A later attempt continues the partial file with Range / If-Range when
// the response it came from had a strong ETag or a Last-Modified date; without
// one the file is emptied and fetched again from byte 0. Once bytes are in the
// file and the reply had a strong ETag, a break is ridden out as the policy's
// outage says (by default five minutes since the last byte). A reply's bytes
// past its range's end, or past the package's total, are never written: the
// attempt ends there as the server's fault. A response other than 2xx fails before anything
// is written. Once the response gives the length, a package that does not fit
// in the directory's free space fails before the first write, and so does
// one whose declared size does not fit in `destination`'s volume (where the
// application will go; not checked when empty). On failure the
// bytes already written stay in the file, except after a full disk, where the
// partial file is removed (the room needed is then the whole package); the
// error's package_share is the share of the package in the file.
FlowResult<std::filesystem::path> download_package(platform::HttpClient& client, const std::string& url,
                                                   InstallState& state, const NetworkLimits& limits,
                                                   platform::Clock& clock, const std::filesystem::path& state_dir,
                                                   const std::filesystem::path& destination = {});

// An address is refused when it holds a control character (NUL included), or
// one percent-encoded in its path, which would name another file than the
// one checked.
Result<void> check_download_address(std::string_view url);

// The address's last path segment without its query string or fragment, not
// percent-decoded; empty when the address ends with "/".
std::string package_file_name(std::string_view url);

}  // namespace vantel::install
