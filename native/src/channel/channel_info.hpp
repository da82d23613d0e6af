#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "channel/resources.hpp"
#include "platform/result.hpp"

namespace vantel::channel {

// The page command get_channel_info: the channel, and the name and download
// address of its campaign, or of the `default` entry when the channel has
// none. Reads both files afresh.
Result<ChannelInfo> get_channel_info(const ResourceLocations& locations);

// The page's answer: {"channel": ..., "name": ..., "download_url": ...,
// "languages": [...]}, in that order; `languages` are the user's preferred
// languages, from which the page picks the one it speaks.
nlohmann::ordered_json to_json(const ChannelInfo& info, const std::vector<std::string>& languages);

}  // namespace vantel::channel
