/*
 * Checks two treatments of addresses: encoding one so that it can be requested, and stripping the
 * queries out of a message that may quote several. The second test looks for a secret value in the
 * result as well as comparing the whole text.
 */
#include "platform/url_normalize.hpp"

#include <gtest/gtest.h>

namespace vantel::platform {
namespace {

TEST(NormalizeUrl, EncodesWhatAQueryMayNotHoldAndDropsTheFragment) {
  const std::string base = "https://api.example.test/api/new-version?version=0.0.1&platform=darwin&campaignName=";
  // Existing escapes such as %25 stay as they are, so nothing is encoded twice. Tabs inside and
  // white space around the address are removed, not encoded. The non-ASCII host is left alone,
  // while such bytes in the query are encoded one by one. Text without a scheme comes back
  // unchanged, space included.
  const std::pair<std::string, std::string> cases[] = {
      {base + "default", base + "default"},
      {base + "face book", base + "face%20book"},
      {base + "a&b=c", base + "a&b=c"},
      {base + "news#top", base + "news"},
      {base + "\xE6\x97\xA5", base + "%E6%97%A5"},
      {base + "\"<x>'", base + "%22%3Cx%3E%27"},
      {base + "50%25", base + "50%25"},
      {base + "tab\there", base + "tabhere"},
      {"  " + base + "x\n", base + "x"},
      {"https://cdn.example.test/dl/Vantel 2.0.dmg?sig=a b#f",
       "https://cdn.example.test/dl/Vantel%202.0.dmg?sig=a%20b"},
      {"https://cdn.example.test/a{b}`c", "https://cdn.example.test/a%7Bb%7D%60c"},
      {"https://user@h\xC3\xA9.test/p", "https://user@h\xC3\xA9.test/p"},
      {"no-scheme path", "no-scheme path"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize_url(input), expected) << "case: " << input;
}

TEST(WithoutUrlQueries, DropsTheQueryOfEveryAddressInAText) {
  const std::string secret = "Qm8IrUj0Rj3RjIw7Eg1CmF";
  struct Case {
    std::string text;
    // Query text to remove even where it appears without an address, as in the last row.
    std::string query;
    std::string expected;
  };
  // The closing quote ends a query and survives, and a question mark followed by a space is
  // ordinary text.
  const Case cases[] = {
      {"Failed to connect to 127.0.0.1 port 1: Connection refused", "",
       "Failed to connect to 127.0.0.1 port 1: Connection refused"},
      {"redirect to https://h/mp/collect?api_secret=" + secret + " failed", "",
       "redirect to https://h/mp/collect failed"},
      {"bad URL 'http://h/p?a=1&api_secret=" + secret + "' here", "", "bad URL 'http://h/p' here"},
      {"see /relative/path#frag" + secret, "", "see /relative/path"},
      {"two: http://a/x?s=1 and http://b/y?t=2", "", "two: http://a/x and http://b/y"},
      {"a question? no address here", "", "a question? no address here"},
      {"host h echoed measurement_id=G-1&api_secret=" + secret, "measurement_id=G-1&api_secret=" + secret,
       "host h echoed "},
  };
  for (const Case& c : cases) {
    const std::string result = without_url_queries(c.text, c.query);
    EXPECT_EQ(result, c.expected) << "case: " << c.text;
    EXPECT_EQ(result.find(secret), std::string::npos) << "case: " << c.text;
  }
}

}  // namespace
}  // namespace vantel::platform
