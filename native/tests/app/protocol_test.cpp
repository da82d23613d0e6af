#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>

#include "support/files.hpp"

namespace vantel::app {
namespace {

using Table = std::map<std::string, std::string>;

// The constants of one side's table by name. Every line that declares
// something (holds `keyword`, outside a comment) must match `declaration`, so
// that a constant written another way fails instead of being skipped.
Table read_table(const std::string& path, const std::string& keyword, const std::regex& declaration) {
  const auto text = test::read_bytes(path);
  if (!text) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  Table table;
  for (const auto& line : test::split_lines(*text)) {
    if (line.find(keyword) == std::string::npos || line.starts_with("//")) continue;
    std::smatch match;
    if (!std::regex_match(line, match, declaration)) {
      ADD_FAILURE() << path << ": a declaration not in the table's shape: " << line;
      continue;
    }
    if (!table.emplace(match[1], match[2]).second) ADD_FAILURE() << path << ": " << match[1] << " comes twice";
  }
  return table;
}

// app/protocol.hpp is read as the compiler reads it; page/src/protocol.ts as
// the page is built from it.
TEST(Protocol, ThePageAndTheNativeSideNameTheSameCommandsAndEvents) {
  const auto native = read_table(VANTEL_SOURCE_DIR "/native/src/app/protocol.hpp", "constexpr",
                                 std::regex(R"re(inline constexpr std::string_view (k\w+) = "([^"\\]*)";)re"));
  const auto page = read_table(VANTEL_SOURCE_DIR "/page/src/protocol.ts", "export",
                               std::regex(R"re(export const (k\w+) = '([^'\\]*)';)re"));
  ASSERT_FALSE(native.empty());
  for (const auto& [name, value] : native) {
    auto on_page = page.find(name);
    if (on_page == page.end()) {
      ADD_FAILURE() << "the page lacks " << name << " (\"" << value << "\")";
    } else {
      EXPECT_EQ(on_page->second, value) << "name: " << name;
    }
  }
  for (const auto& [name, value] : page) {
    if (!native.contains(name)) ADD_FAILURE() << "the native side lacks " << name << " (\"" << value << "\")";
  }
}

}  // namespace
}  // namespace vantel::app
