/*
 * Holds append_two_decimals to the exact output of printf's "%.2f", first on values chosen for
 * their rounding and then on a large sweep of percentages. Both helpers return plain text, so a
 * comparison covers sign, digits and rounding at once.
 */
#include "install/two_decimals.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace vantel::install {
namespace {

std::string printf_text(double value) {
  // The largest double has 309 integer digits; with sign, point, two decimals and the terminator
  // that is 314 characters, so 400 leaves room.
  char text[400];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string ours(double value) {
  // Starting from a 7-character prefix shows that the function appends rather than overwrites.
  std::string out = "prefix ";
  append_two_decimals(out, value);
  return out.substr(7);
}

TEST(AppendTwoDecimals, MatchesPrintfOnChosenValues) {
  struct Case {
    const char* name;
    double value;
    const char* expected;
  };
  // Ties exist only where binary holds the decimal exactly, as with 0.125; 2.675 is stored
  // slightly lower and rounds down. 4503599627370496 is 2^52, from which point doubles have no
  // fractional part.
  const Case cases[] = {
      {"zero", 0.0, "0.00"},
      {"negative zero", -0.0, "-0.00"},
      {"whole", 100.0, "100.00"},
      {"exact tie rounds to even, down", 0.125, "0.12"},
      {"exact tie rounds to even, up", 0.375, "0.38"},
      {"tie on the integer digit", 0.995, "0.99"},  // 0.99499999999999999556
      {"just below a tie", 2.675, "2.67"},          // 2.67499999999999982236
      {"just above a tie", 0.005, "0.01"},          // 0.00500000000000000010
      {"carry into the integer part", 99.999, "100.00"},
      {"carry across digits", 9.995, "9.99"},  // 9.99499999999999921840
      {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "0.00"},
      {"tiny", 1e-300, "0.00"},
      {"largest on the exact path", 4503599627370495.5, "4503599627370495.50"},
      {"first integer beyond it", 4503599627370496.0, "4503599627370496.00"},
      {"huge", 1e21, "1000000000000000000000.00"},
      {"negative", -37.515625, "-37.52"},
      {"infinity", std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ours(c.value), c.expected) << "case: " << c.name;
    EXPECT_EQ(ours(c.value), printf_text(c.value)) << "case: " << c.name;
  }
}

// Every percentage a download of up to 1500 bytes can show, and random ones of
// larger downloads, computed the way the download computes them.
TEST(AppendTwoDecimals, MatchesPrintfOnDownloadPercentages) {
  // Divides before multiplying, since the other order can round to a different double.
  const auto percent = [](std::uint64_t downloaded, std::uint64_t total) {
    return static_cast<double>(downloaded) / static_cast<double>(total) * 100.0;
  };
  int mismatches = 0;
  const auto check = [&](std::uint64_t downloaded, std::uint64_t total) {
    const double value = percent(downloaded, total);
    // Every mismatch is counted, but only the first five are printed.
    if (ours(value) != printf_text(value) && ++mismatches <= 5) {
      ADD_FAILURE() << "case: " << downloaded << " of " << total << " bytes: " << ours(value) << " vs "
                    << printf_text(value);
    }
  };
  for (std::uint64_t total = 1; total <= 1500; ++total) {
    for (std::uint64_t downloaded = 0; downloaded <= total; ++downloaded) check(downloaded, total);
  }
  // The fixed seed repeats the same pairs on each run. Totals lie in 1 to 2^44, so there is no
  // division by zero and both numbers convert to double exactly.
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 500000; ++i) {
    const std::uint64_t total = random() % (std::uint64_t{1} << 44) + 1;
    check(random() % (total + 1), total);
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace vantel::install
