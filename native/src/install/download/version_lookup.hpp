#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "install/download/network_limits.hpp"
#include "install/failure.hpp"
#include "install/install_state.hpp"
#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "platform/result.hpp"

namespace vantel::install {

// The largest version reply that is read; a larger one fails.
inline constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

// Asks the version endpoint under `api_base` for the package address of
// `channel`. The channel is appended to the query as it is; the client's URL
// parsing decides what is sent. Logs the reply body and the address (at most
// 2 KiB of each, control characters escaped); a parse failure's text quotes at
// most 1 KiB of the body.
// Each request has the connect and overall limits of `limits`. A transient
// network fault, or a reply with status 408, 429 or 5xx that is not a valid
// reply, is retried as limits.lookup_retry says, with `state` showing the
// wait; a valid reply counts whatever its status. The whole lookup, pauses
// included, ends by the policy's deadline on `clock` with the last attempt's
// error.
FlowResult<std::string> lookup_download_url(platform::HttpClient& client, std::string_view api_base,
                                            std::string_view channel, const NetworkLimits& limits, InstallState& state,
                                            platform::Clock& clock);

// The download address (`data`) of a version endpoint reply body: a
// VersionResponse object or [success, data] array whose `success` is a boolean
// of any value. Errors are the JSON reader's description.
Result<std::string> read_version_response(std::string_view body);

// The version in the address's last segment (query and fragment included):
// from its first ASCII digit, the longest run of digits and dots, so
// "Vantel-2.4.1.dmg" gives "2.4.1." with the dot before the extension.
std::optional<std::string> extract_version_from_url(std::string_view url);

}  // namespace vantel::install
