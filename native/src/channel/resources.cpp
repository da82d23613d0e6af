#include "channel/resources.hpp"

#include <sys/stat.h>
#include <vector>

#include "platform/file_io.hpp"
#include "platform/json_read.hpp"
#include "platform/os_error.hpp"
#include "platform/system.hpp"
#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::channel {
namespace {

const std::filesystem::path kDevelopmentMarker = "assets/.campaign";
const std::filesystem::path kDevelopmentTable = "assets/campaigns.json";
const std::filesystem::path kBundleMarker = "Resources/assets/.campaign";
const std::filesystem::path kBundleTable = "Resources/assets/campaigns.json";
// A channel is a short name; only the marker's start is read.
constexpr std::size_t kMaxMarkerBytes = 256;

// The whole file as UTF-8 text, or the reason it cannot be had.
Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto text = platform::read_file(path);
  if (!text) return text;
  if (!platform::is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
  return text;
}

}  // namespace

Result<ResourceLocations> resource_locations(std::filesystem::path development_root) {
  auto executable = platform::executable_path();
  if (!executable) return fail("cannot learn the running executable's path: " + executable.error());
  return ResourceLocations{std::move(development_root), executable->parent_path().parent_path()};
}

std::string read_channel_from_file(const ResourceLocations& locations) {
  std::vector<std::filesystem::path> markers;
  // An empty development root is no location, not the working directory.
  if (!locations.development_root.empty()) markers.push_back(locations.development_root / kDevelopmentMarker);
  markers.push_back(locations.bundle_root / kBundleMarker);
  for (const auto& path : markers) {
    // Read one byte more than is kept, to tell a cut character from a bad one.
    auto bytes = platform::read_file_start(path, kMaxMarkerBytes + 1);
    if (!bytes) continue;
    const std::string_view kept = platform::utf8_prefix(*bytes, kMaxMarkerBytes);
    if (platform::is_valid_utf8(kept)) return std::string(platform::trim_unicode_whitespace(kept));
  }
  return "default";
}

Result<std::map<std::string, CampaignConfig>> read_campaign_config(const ResourceLocations& locations) {
  std::filesystem::path path = locations.development_root / kDevelopmentTable;
  struct stat metadata;
  if (locations.development_root.empty() || ::stat(path.c_str(), &metadata) != 0) {
    path = locations.bundle_root / kBundleTable;
  }

  auto text = read_utf8_file(path);
  if (!text) return fail("读取配置文件失败: " + text.error());
  return parse_campaign_config(*text);
}

Result<std::map<std::string, CampaignConfig>> parse_campaign_config(std::string_view text) {
  auto members = platform::parse_json_object_members(text);
  if (!members) return fail("解析配置失败: " + members.error());
  std::map<std::string, CampaignConfig> table;
  for (const auto& [channel, value] : *members) {
    auto record = platform::JsonRecord::open(value, "CampaignConfig", {"name", "download_url"});
    if (!record) return fail("解析配置失败: " + record.error());
    auto name = record->string("name");
    if (!name) return fail("解析配置失败: " + name.error());
    auto download_url = record->string("download_url");
    if (!download_url) return fail("解析配置失败: " + download_url.error());
    table.insert_or_assign(channel, CampaignConfig{std::move(*name), std::move(*download_url)});
  }
  return table;
}

}  // namespace vantel::channel
