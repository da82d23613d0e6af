/*
 * Runs get_channel_info over small marker and campaign files written to a scratch directory and
 * compares one string for each case: the dumped JSON on success, the error text otherwise. A
 * second test points the same call at the source tree's own resources and checks only what should
 * hold whatever their wording. Both tests hand in the resource locations, so the answer does not
 * depend on where the test binary lies.
 */
#include "channel/channel_info.hpp"

#include <gtest/gtest.h>

#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::channel {
namespace {

using test::write_bytes;

TEST(GetChannelInfo, AnswersWithTheChannelsEntryOrTheDefaultOne) {
  const std::string table =
      R"({"default":{"name":"Default","download_url":"d"},"facebook":{"name":"Facebook","download_url":"f"}})";
  struct Case {
    std::string name;
    std::optional<std::string> marker;  // nullopt: no marker
    std::string table;
    std::string expected;  // the JSON answer, or the error text
  };
  // The answer repeats the trimmed marker even when the name and link come from the default entry.
  // An error also names the channel asked for: marker ytd without a default entry ends in "ytd",
  // not "default".
  const Case cases[] = {
      {"own entry", "  facebook\n", table,
       R"({"channel":"facebook","name":"Facebook","download_url":"f","languages":["zh-Hans-CN","en"]})"},
      {"no marker", std::nullopt, table,
       R"({"channel":"default","name":"Default","download_url":"d","languages":["zh-Hans-CN","en"]})"},
      {"no entry: default's name, own channel", "newsletter", table,
       R"({"channel":"newsletter","name":"Default","download_url":"d","languages":["zh-Hans-CN","en"]})"},
      {"empty channel", " \n", table,
       R"({"channel":"","name":"Default","download_url":"d","languages":["zh-Hans-CN","en"]})"},
      {"lookup is case-sensitive", "FaceBook", table,
       R"({"channel":"FaceBook","name":"Default","download_url":"d","languages":["zh-Hans-CN","en"]})"},
      {"empty table", "facebook", "{}", "未找到匹配的渠道配置: facebook"},
      {"empty table, default channel", std::nullopt, "{}", "未找到匹配的渠道配置: default"},
      {"no default entry", "ytd", R"({"facebook":{"name":"F","download_url":"f"}})", "未找到匹配的渠道配置: ytd"},
      {"table errors pass unchanged", "facebook", R"({"facebook":{"name":"F"}})",
       "解析配置失败: missing field `download_url`"},
  };
  for (const Case& c : cases) {
    // A directory shared between cases would let "no marker" find the facebook marker of the case
    // before it.
    test::ScratchDir dir("vantel-channel");
    const ResourceLocations locations{dir / "native", dir / "bundle/Contents"};
    if (c.marker) write_bytes(locations.development_root / "assets/.campaign", *c.marker);
    write_bytes(locations.development_root / "assets/campaigns.json", c.table);
    auto info = get_channel_info(locations);
    EXPECT_EQ(info ? to_json(*info, {"zh-Hans-CN", "en"}).dump() : info.error(), c.expected) << "case: " << c.name;
  }
}

TEST(GetChannelInfo, ShippedResourcesAnswerForTheDefaultChannel) {
  // With no bundle to fall back to, the answer can come only from the source tree.
  const ResourceLocations locations{VANTEL_SOURCE_DIR "/native", "/nonexistent"};
  auto info = get_channel_info(locations);
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_EQ(info->channel, "default");
  EXPECT_FALSE(info->name.empty());
  EXPECT_TRUE(info->download_url.starts_with("https://")) << info->download_url;
}

}  // namespace
}  // namespace vantel::channel
