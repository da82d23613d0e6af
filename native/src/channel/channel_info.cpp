/*
 * Joins the channel name read from a file with its entry in the campaign table, and turns the
 * result into JSON.
 */
#include "channel/channel_info.hpp"

namespace vantel::channel {

Result<ChannelInfo> get_channel_info(const ResourceLocations& locations) {
  std::string channel = read_channel_from_file(locations);
  auto table = read_campaign_config(locations);
  if (!table) return fail(std::move(table.error()));
  auto entry = table->find(channel);
  // With no entry for a channel "abc", the result takes name and download_url from "default" but
  // still reports "abc" as the channel.
  if (entry == table->end()) entry = table->find("default");
  if (entry == table->end()) return fail("未找到匹配的渠道配置: " + channel);
  return ChannelInfo{std::move(channel), entry->second.name, entry->second.download_url};
}

nlohmann::ordered_json to_json(const ChannelInfo& info, const std::vector<std::string>& languages) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["channel"] = info.channel;
  json["name"] = info.name;
  json["download_url"] = info.download_url;
  json["languages"] = languages;
  return json;
}

}  // namespace vantel::channel
