#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace vantel::channel {

// The two places the resource files are looked for. The development location
// is tried first; an empty development_root (a release build) means it is not
// tried at all.
struct ResourceLocations {
  std::filesystem::path development_root;  // holds assets/.campaign and assets/campaigns.json; may be empty
  std::filesystem::path bundle_root;       // holds Resources/assets/.campaign and .../campaigns.json
};

// bundle_root is the running executable's path without its last two
// components (the bundle's Contents directory). Not knowing the executable's
// path is an error the caller treats as fatal.
Result<ResourceLocations> resource_locations(std::filesystem::path development_root);

// The channel marker's text, trimmed of Unicode white space: the development
// marker if it reads as UTF-8, else the bundle's, else "default". Only a
// marker's first 256 bytes are read (less a character they would cut). Never fails;
// reads the files afresh on every call.
std::string read_channel_from_file(const ResourceLocations& locations);

struct CampaignConfig {
  std::string name;
  std::string download_url;
};

// The campaign table: the development file if it exists (even when it then
// cannot be read), else the bundle's. A channel given twice: the later entry
// wins, though every entry must be valid.
Result<std::map<std::string, CampaignConfig>> read_campaign_config(const ResourceLocations& locations);

// The campaign table from the file's text: one object whose members map a
// channel to its CampaignConfig (the later of a repeated channel wins).
// Errors carry the "解析配置失败: " prefix.
Result<std::map<std::string, CampaignConfig>> parse_campaign_config(std::string_view text);

// The page's answer to get_channel_info.
struct ChannelInfo {
  std::string channel;
  std::string name;
  std::string download_url;  // the manual download page of the same entry
};

}  // namespace vantel::channel
