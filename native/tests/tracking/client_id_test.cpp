/*
 * Checks that a client identifier is a lowercase version 4 UUID, read from its file when a usable
 * one is there and otherwise created and stored. The table test seeds the file, loads once under
 * output capture, then loads again to see whether a new identifier was kept. The last test starts
 * a child process twice over one state directory and gathers the "id " lines it prints, so
 * agreement between threads and between runs can both be counted.
 */
#include "tracking/client_id.hpp"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/wait.h>

#include "platform/uuid.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/output_capture.hpp"
#include "support/state_dir_fixture.hpp"

namespace vantel::tracking {
namespace {

using test::read_bytes;
using test::StateDirFixture;
using test::write_bytes;

// Upper case digits do not match. The third group must start with 4, the version, and the fourth
// with 8, 9, a or b, the variant.
bool is_canonical_uuid_v4(const std::string& text) {
  static const std::regex kForm("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  return std::regex_match(text, kForm);
}

TEST(RandomUuid, IsCanonicalVersion4AndNeverRepeats) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    auto id = platform::random_uuid_v4();
    ASSERT_TRUE(is_canonical_uuid_v4(id)) << id;
    // insert() reports false in second when the value is already in the set, so a repeat stops the
    // test at once.
    ASSERT_TRUE(seen.insert(id).second) << id;
  }
}

TEST(ClientIdFile, UsesAStoredCanonicalUuidOrReplacesItWithANewOne) {
  const std::string stored = "0f3c2a9e-7b1d-4c6e-9a5f-2d8b7e4c1a60";
  struct Case {
    const char* name;
    std::optional<std::string> content;      // nullopt: no file
    std::optional<std::string> expected_id;  // nullopt: a new UUID
    bool replacement_logged = false;
  };
  // Blank or absent content is replaced silently. Other text is replaced with a log line, unless
  // trimming white space leaves a canonical UUID.
  const std::vector<Case> cases = {
      {"identifier with spaces and a line break", "  " + stored + " \n", stored},
      {"Unicode white space around it", "\u3000\u00a0" + stored + "\u2029", stored},
      {"any other UUID form is not canonical", "0F3C2A9E-7B1D-4C6E-9A5F-2D8B7E4C1A60", std::nullopt, true},
      {"text that is not a UUID", "not a \"uuid\" at all", std::nullopt, true},
      {"control characters", stored + "\x1b[2J\n", std::nullopt, true},
      {"a 20 MB identifier", std::string(20 << 20, 'a'), std::nullopt, true},
      {"file that is not UTF-8", "\xff\xfe id", std::nullopt, true},
      {"empty file", "", std::nullopt},
      {"blank file", " \n\t\r\n ", std::nullopt},
      {"no file and no directory", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    StateDirFixture state;
    const auto file = state.installer_dir() / "ga_client_id";
    if (c.content) write_bytes(file, *c.content);

    test::OutputCapture capture;
    auto id = load_or_create_client_id(file);
    const auto output = capture.finish();
    if (c.expected_id) {
      EXPECT_EQ(id, *c.expected_id) << "case: " << c.name;
      // The bytes are compared with their surrounding white space: the identifier comes back
      // trimmed, but the file keeps its spaces and line break.
      EXPECT_EQ(read_bytes(file), c.content) << "case: " << c.name << " (file must not be rewritten)";
    } else {
      EXPECT_TRUE(is_canonical_uuid_v4(id)) << "case: " << c.name << ": " << id;
      EXPECT_EQ(read_bytes(file), id) << "case: " << c.name << " (stored alone, no line break)";
      EXPECT_EQ(load_or_create_client_id(file), id) << "case: " << c.name << " (next run reuses it)";
    }
    // Exact equality also shows that the old content is not logged, neither the escape sequence
    // nor the 20 MB text.
    EXPECT_EQ(output, c.replacement_logged ? "[TRACK] ga_client_id is not a canonical UUID, replaced by " + id + "\n"
                                           : std::string())
        << "case: " << c.name;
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
  // With nothing stored, equal values would mean that the loader remembers its result between
  // calls.
  EXPECT_NE(first, second);
}

TEST(ClientId, ConcurrentFirstCallersInAProcessGetOneIdentifier) {
  StateDirFixture state;
  // Both runs get the same state directory through the environment, which lets the second process
  // find what the first one stored.
  auto run_child = [&](const char* output_name) {
    auto output = state.base() / output_name;
    test::ChildProcess child({.argv = {VANTEL_TRACKING_CHILD, "client-id-race", "16"},
                              .set_env = {state.child_env()},
                              .stdout_file = output});
    const int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "status " << status;
    // A multiset keeps duplicates: its size counts the lines printed, and count(id) tells how many
    // of them agree.
    std::multiset<std::string> ids;
    for (const auto& line : test::split_lines(test::read_file(output))) {
      if (line.starts_with("id ")) ids.insert(line.substr(3));
    }
    return ids;
  };

  auto ids = run_child("first.out");
  // Must stop here on an empty set, because the next line dereferences begin().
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
