// The text of the campaign table file.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "channel/resources.hpp"
#include "fuzz_check.hpp"

// Feeds arbitrary bytes to the campaign table parser: a refusal must carry the fixed message
// prefix, and an accepted table must survive being written as JSON and parsed again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto table = vantel::channel::parse_campaign_config(text);
  if (!table) {
    VANTEL_FUZZ_CHECK(std::string_view(table.error()).starts_with("解析配置失败: "));
    return 0;
  }
  // The table written out again reads back entry for entry.
  nlohmann::json written = nlohmann::json::object();
  for (const auto& [channel, config] : *table)
    written[channel] = {{"name", config.name}, {"download_url", config.download_url}};
  // dump() throws on a string that is not valid UTF-8, so a parsed table holding one would also
  // end the run here.
  const auto again = vantel::channel::parse_campaign_config(written.dump());
  // Equal sizes let the loop below look up in one direction only: once each channel of the first
  // table is found, the second has no room for extras.
  VANTEL_FUZZ_CHECK(again.has_value() && again->size() == table->size());
  for (const auto& [channel, config] : *table) {
    const auto found = again->find(channel);
    VANTEL_FUZZ_CHECK(found != again->end());
    VANTEL_FUZZ_CHECK(found->second.name == config.name && found->second.download_url == config.download_url);
  }
  return 0;
}
