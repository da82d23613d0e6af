// Linux only: compares with /proc/self/exe.
#include "channel/resources.hpp"

#include <gtest/gtest.h>
#include <variant>

#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::channel {
namespace {

// A development root and a bundle side by side in a scratch directory.
class ResourceFixture {
 public:
  // Only forms the paths; neither root is created here, so a case that writes no file leaves it
  // truly missing.
  ResourceFixture() : m_locations{m_dir / "native", m_dir / "Installer.app/Contents"} {}

  const ResourceLocations& locations() const { return m_locations; }
  std::filesystem::path dev_marker() const { return m_locations.development_root / "assets/.campaign"; }
  // The bundle holds the same assets tree one level deeper, under Resources.
  std::filesystem::path bundle_marker() const { return m_locations.bundle_root / "Resources/assets/.campaign"; }
  std::filesystem::path dev_table() const { return m_locations.development_root / "assets/campaigns.json"; }
  std::filesystem::path bundle_table() const { return m_locations.bundle_root / "Resources/assets/campaigns.json"; }

  // A directory where the file should be: it exists but cannot be read as a file.
  static void make_unreadable(const std::filesystem::path& path) { std::filesystem::create_directories(path); }

 private:
  // Must stay declared before m_locations: members are initialised in declaration order, and the
  // constructor builds both roots from this directory.
  test::ScratchDir m_dir{"vantel-resources"};
  ResourceLocations m_locations;
};

// Only a missing, unreadable or non-UTF-8 marker gives way to the next place, and "default" comes
// last. An empty marker counts as read: "" beside a bundle marker ytd still gives the empty
// channel.
TEST(ReadChannelFromFile, TrimsTheFirstReadableMarkerElseDefault) {
  struct Case {
    std::string name;
    std::optional<std::string> dev;  // nullopt: no file
    std::optional<std::string> bundle;
    std::string channel;
    bool dev_is_directory = false;
  };
  // The size cases pin a limit of 256 bytes. After 255 m's, a three-byte character would fill
  // bytes 256 to 258, so the limit leaves one byte of it and the expected channel is the 255 m's
  // alone. An invalid byte in place 257 lies past the limit and does not cause a fallback. The
  // literal with \xFF is split because a hex escape takes in every hex digit after it, and the b
  // of "book" is one.
  const Case cases[] = {
      {"development marker, spaces and line end", "   facebook\n", std::nullopt, "facebook"},
      {"development marker wins", "ytd", "facebook", "ytd"},
      {"bundle marker when no development one", std::nullopt, "\tfacebook\r\n", "facebook"},
      {"invalid UTF-8 falls back to the bundle",
       "face\xFF"
       "book",
       "ytd", "ytd"},
      {"unreadable development marker falls back", std::nullopt, "ytd", "ytd", true},
      {"empty marker is the empty channel", "", "ytd", ""},
      {"white space only is the empty channel", " \t\r\n", "ytd", ""},
      {"Unicode white space is trimmed", "\xE3\x80\x80\xC2\xA0news\xE2\x80\xA8\xC2\x85", std::nullopt, "news"},
      {"inner white space stays", " face book ", std::nullopt, "face book"},
      {"a byte-order mark is not white space", "\xEF\xBB\xBFytd", std::nullopt, "\xEF\xBB\xBFytd"},
      {"case is kept", "Default", std::nullopt, "Default"},
      {"no marker anywhere", std::nullopt, std::nullopt, "default"},
      {"both unreadable", "\xC0", "\xFF", "default"},
      {"a 20 MB marker gives its first 256 bytes", std::string(20 << 20, 'm'), "ytd", std::string(256, 'm')},
      {"a character the 256th byte would cut is left out", std::string(255, 'm') + "\xE3\x80\x80x", "ytd",
       std::string(255, 'm')},
      {"invalid UTF-8 beyond 256 bytes is never read", std::string(256, 'm') + "\xFF", "ytd", std::string(256, 'm')},
  };
  for (const Case& c : cases) {
    ResourceFixture fixture;
    if (c.dev) test::write_bytes(fixture.dev_marker(), *c.dev);
    // A case that sets this leaves dev empty, since the directory takes the very path the file
    // would have.
    if (c.dev_is_directory) fixture.make_unreadable(fixture.dev_marker());
    if (c.bundle) test::write_bytes(fixture.bundle_marker(), *c.bundle);
    EXPECT_EQ(read_channel_from_file(fixture.locations()), c.channel) << "case: " << c.name;
  }
}

// Unlike the marker, a development table that exists but cannot be read or parsed is an error even
// when the bundle's is good; only a missing one gives way. The whole table is checked, so one bad
// entry fails the call whichever channel is wanted.
TEST(ReadCampaignConfig, ReadsEveryEntryOfTheChosenTable) {
  const std::string good =
      R"({"default":{"name":"Default","download_url":"d"},"facebook":{"name":"FB","download_url":"f"}})";
  using Table = std::map<std::string, std::pair<std::string, std::string>>;
  struct Case {
    std::string name;
    std::optional<std::string> dev;  // nullopt: no file
    std::optional<std::string> bundle;
    // The alternative held decides which outcome is expected: a string means failure with that
    // text, while Table{} means success with no entries.
    std::variant<Table, std::string> expected;  // the table, or the error text
    bool dev_is_directory = false;
  };
  // Repeats are judged by level: a second "x" replaces the first, but a second "name" inside one
  // entry is an error. In the array form position decides, so ["N","u"] is name N and link u.
  const Case cases[] = {
      {"development table", good, R"({})", Table{{"default", {"Default", "d"}}, {"facebook", {"FB", "f"}}}},
      {"bundle table when no development one", std::nullopt, good,
       Table{{"default", {"Default", "d"}}, {"facebook", {"FB", "f"}}}},
      {"unreadable development table is an error, not a fallback", std::nullopt, good,
       "读取配置文件失败: Is a directory (os error 21)", true},
      {"no table anywhere", std::nullopt, std::nullopt, "读取配置文件失败: No such file or directory (os error 2)"},
      {"not UTF-8", "{\"a\":{\"name\":\"\xFF\",\"download_url\":\"u\"}}", std::nullopt,
       "读取配置文件失败: stream did not contain valid UTF-8"},
      {"empty object", "{}", good, Table{}},
      {"extra members skipped", R"({"x":{"comment":"c","name":"N","download_url":"u"}})", std::nullopt,
       Table{{"x", {"N", "u"}}}},
      {"array form", R"({"x":["N","u"]})", std::nullopt, Table{{"x", {"N", "u"}}}},
      {"later entry wins", R"({"x":{"name":"first","download_url":"1"},"x":{"name":"second","download_url":"2"}})",
       std::nullopt, Table{{"x", {"second", "2"}}}},
      {"an overwritten entry is still checked", R"({"x":{"name":"first"},"x":{"name":"second","download_url":"2"}})",
       std::nullopt, "解析配置失败: missing field `download_url`"},
      {"entry without download_url, not the one looked up",
       R"({"default":{"name":"D","download_url":"d"},"other":{"name":"O"}})", std::nullopt,
       "解析配置失败: missing field `download_url`"},
      {"name twice", R"({"x":{"name":"a","name":"b","download_url":"u"}})", std::nullopt,
       "解析配置失败: duplicate field `name`"},
      {"name not a string", R"({"x":{"name":7,"download_url":"u"}})", std::nullopt,
       "解析配置失败: invalid type: integer `7`, expected a string"},
      {"array of the wrong length", R"({"x":["N"]})", std::nullopt,
       "解析配置失败: invalid length 1, expected struct CampaignConfig with 2 elements"},
      {"entry not a record", R"({"x":"N"})", std::nullopt,
       "解析配置失败: invalid type: string \"N\", expected struct CampaignConfig"},
      {"top level an array", R"([{"name":"N","download_url":"u"}])", std::nullopt,
       "解析配置失败: invalid type: sequence, expected a map"},
  };
  for (const Case& c : cases) {
    ResourceFixture fixture;
    if (c.dev) test::write_bytes(fixture.dev_table(), *c.dev);
    if (c.dev_is_directory) fixture.make_unreadable(fixture.dev_table());
    if (c.bundle) test::write_bytes(fixture.bundle_table(), *c.bundle);
    auto table = read_campaign_config(fixture.locations());
    // Null when the case holds a Table, which sends it on to the success checks below.
    if (const auto* error = std::get_if<std::string>(&c.expected)) {
      // An assertion rather than an expectation, because error() on the next line needs a failed
      // result. When it fails, the whole test ends and later cases do not run.
      ASSERT_FALSE(table.has_value()) << "case: " << c.name;
      EXPECT_EQ(table.error(), *error) << "case: " << c.name;
      continue;
    }
    ASSERT_TRUE(table.has_value()) << "case: " << c.name << ": " << table.error();
    Table got;
    // Copied into plain pairs so that the comparison covers just the name and link of each
    // channel.
    for (const auto& [channel, config] : *table) got[channel] = {config.name, config.download_url};
    EXPECT_EQ(got, std::get<Table>(c.expected)) << "case: " << c.name;
  }

  // Stands apart from the cases because only the start of this message is compared, while theirs
  // must match whole.
  ResourceFixture trailing;
  test::write_bytes(trailing.dev_table(), good + " x");
  auto refused = read_campaign_config(trailing.locations());
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("解析配置失败: parse error")) << refused.error();
}

// A release build has no development root. Its files must not be looked for
// relative to wherever the program was started from.
TEST(ResourceLocations, AnEmptyDevelopmentRootIsNeverTried) {
  ResourceFixture fixture;
  ResourceLocations release = fixture.locations();
  // An empty path joined with "assets/.campaign" is just that relative path, which the system
  // would resolve against the working directory.
  release.development_root.clear();
  test::write_bytes(fixture.bundle_marker(), "facebook\n");
  test::write_bytes(fixture.bundle_table(), R"({"default": {"name": "Bundle", "download_url": "b"}})");

  test::ScratchDir working{"vantel-working-dir"};
  // The working directory gets files at exactly those relative paths, with other values than the
  // bundle's, so a wrong lookup shows up as ytd or "Working".
  test::write_bytes(working / "assets/.campaign", "ytd\n");
  test::write_bytes(working / "assets/campaigns.json", R"({"default": {"name": "Working", "download_url": "w"}})");
  // The working directory belongs to the whole process, so it is saved here and put back before
  // the first assertion; a failed ASSERT returns at once and would leave later tests in the
  // scratch directory.
  const auto started_in = std::filesystem::current_path();
  std::filesystem::current_path(working.path());
  const std::string channel = read_channel_from_file(release);
  const auto table = read_campaign_config(release);
  std::filesystem::current_path(started_in);

  EXPECT_EQ(channel, "facebook");
  ASSERT_TRUE(table.has_value()) << table.error();
  EXPECT_EQ(table->at("default").name, "Bundle");
}

// An executable at Installer.app/Contents/MacOS/name gives Installer.app/Contents: the first step
// up drops the file name, the second its directory.
TEST(ResourceLocations, PutsTheBundleTwoLevelsAboveTheExecutable) {
  const auto locations = resource_locations("/dev/root");
  ASSERT_TRUE(locations.has_value()) << locations.error();
  EXPECT_EQ(locations->development_root, "/dev/root");
  // The kernel's own link to the running binary, so the expected path depends on neither argv[0]
  // nor the working directory.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(locations->bundle_root, executable.parent_path().parent_path());
}

}  // namespace
}  // namespace vantel::channel
