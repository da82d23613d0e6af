#pragma once
#include <nlohmann/json.hpp>

#include "install/resources.hpp"
#include "platform/result.hpp"

namespace vantel::channel {

// The page command get_channel_info: the channel, and the name and download
// address of its campaign, or of the `default` entry when the channel has
// none. Reads both files afresh.
Result<install::ChannelInfo> get_channel_info(const install::ResourceLocations& locations);

// {"channel": ..., "name": ..., "download_url": ...}, in that order.
nlohmann::ordered_json to_json(const install::ChannelInfo& info);

}  // namespace vantel::channel
