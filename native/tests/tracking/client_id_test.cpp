#include "tracking/client_id.hpp"

#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "platform/uuid.hpp"
#include "support/child_runner.hpp"
#include "support/state_dir_fixture.hpp"

namespace vantel::tracking {
namespace {

using test::read_bytes;
using test::StateDirFixture;
using test::write_bytes;

bool is_canonical_uuid_v4(const std::string& text) {
  static const std::regex kForm("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  return std::regex_match(text, kForm);
}

TEST(RandomUuid, IsCanonicalVersion4AndNeverRepeats) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    auto id = platform::random_uuid_v4();
    ASSERT_TRUE(is_canonical_uuid_v4(id)) << id;
    ASSERT_TRUE(seen.insert(id).second) << id;
  }
}

TEST(ClientIdFile, UsesStoredTextOrReplacesItWithANewUuid) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
    std::optional<std::string> expected_id;  // nullopt: a new UUID
  };
  const std::vector<Case> cases = {
      {"identifier with spaces and a line break", "  stored-id \n", "stored-id"},
      {"Unicode white space around it", "\u3000\u00a0stored-id\u2029", "stored-id"},
      {"any non-blank text is used unchanged", "not a \"uuid\" at all", "not a \"uuid\" at all"},
      {"empty file", "", std::nullopt},
      {"blank file", " \n\t\r\n ", std::nullopt},
      {"file that is not UTF-8", "\xff\xfe id", std::nullopt},
      {"no file and no directory", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    StateDirFixture state;
    const auto file = state.installer_dir() / "ga_client_id";
    if (c.content) write_bytes(file, *c.content);

    auto id = load_or_create_client_id(file);
    if (c.expected_id) {
      EXPECT_EQ(id, *c.expected_id) << "case: " << c.name;
      EXPECT_EQ(read_bytes(file), c.content) << "case: " << c.name << " (file must not be rewritten)";
    } else {
      EXPECT_TRUE(is_canonical_uuid_v4(id)) << "case: " << c.name << ": " << id;
      EXPECT_EQ(read_bytes(file), id) << "case: " << c.name << " (stored alone, no line break)";
      EXPECT_EQ(load_or_create_client_id(file), id) << "case: " << c.name << " (next run reuses it)";
    }
  }
}

TEST(ClientIdFile, UnwritableDirectoryGivesADifferentIdentifierEachRunWithoutError) {
  StateDirFixture state;
  // A regular file where a directory should be: unwritable even for root.
  write_bytes(state.base() / "not-a-dir", "x");
  const auto file = state.base() / "not-a-dir" / "vantel-installer" / "ga_client_id";

  auto first = load_or_create_client_id(file);
  auto second = load_or_create_client_id(file);
  EXPECT_TRUE(is_canonical_uuid_v4(first)) << first;
  EXPECT_TRUE(is_canonical_uuid_v4(second)) << second;
  EXPECT_NE(first, second);
}

TEST(ClientId, ConcurrentFirstCallersInAProcessGetOneIdentifier) {
  StateDirFixture state;
  auto run_child = [&](const char* output_name) {
    auto output = state.base() / output_name;
    auto pid = test::spawn_child({VANTEL_TRACKING_CHILD, "client-id-race", "16"},
                                 {"XDG_CONFIG_HOME=" + state.base().string()}, output);
    int status = test::wait_child(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::multiset<std::string> ids;
    std::istringstream lines(read_bytes(output).value_or(""));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("id ")) ids.insert(line.substr(3));
    }
    return ids;
  };

  auto ids = run_child("first.out");
  ASSERT_EQ(ids.size(), 16u);
  const std::string id = *ids.begin();
  EXPECT_EQ(ids.count(id), 16u) << "threads saw different identifiers";
  EXPECT_TRUE(is_canonical_uuid_v4(id)) << id;
  EXPECT_EQ(read_bytes(state.installer_dir() / "ga_client_id"), id);

  auto next_run = run_child("second.out");
  EXPECT_EQ(next_run.count(id), 16u) << "a later process must reuse the stored identifier";
}

}  // namespace
}  // namespace vantel::tracking
