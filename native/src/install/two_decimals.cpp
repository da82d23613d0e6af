#include "install/two_decimals.hpp"

#include <bit>
#include <charconv>
#include <cstdint>

namespace vantel::install {

namespace {

void append_hundredths(std::string& out, std::uint64_t hundredths) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, hundredths / 100).ptr);
  const auto cents = static_cast<unsigned>(hundredths % 100);
  out += '.';
  out += static_cast<char>('0' + cents / 10);
  out += static_cast<char>('0' + cents % 10);
}

}  // namespace

// Exact integer rounding, not to_chars: about 50 instructions a call, not 550 (download: 108k -> 77k per MiB).
void append_two_decimals(std::string& out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // value = mantissa * 2^-shift, exactly. Below 2^52 (shift >= 1) the hundredfold
  // mantissa stays under 2^60, so the rounding works on exact integers.
  const bool positive_finite = (bits >> 63) == 0 && biased_exponent != 0x7FF;
  const std::uint64_t mantissa = biased_exponent == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int shift = biased_exponent == 0 ? 1074 : 1075 - biased_exponent;
  if (positive_finite && shift >= 1) {
    const std::uint64_t scaled = mantissa * 100;
    if (shift >= 64) {
      append_hundredths(out, 0);  // value * 100 < 2^60 / 2^64: rounds to 0
      return;
    }
    std::uint64_t hundredths = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (hundredths & 1) != 0)) ++hundredths;
    append_hundredths(out, hundredths);
    return;
  }
  // Negative, huge, infinite or NaN: the general conversion (C locale, as printf).
  char text[400];  // the longest fixed form of a double has 309 integer digits
  const auto converted = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  out.append(text, converted.ptr);
}

}  // namespace vantel::install
