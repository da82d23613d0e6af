#pragma once
#include <string>

namespace vantel::install {

// Appends `value` with exactly two decimals: the same text as printf's "%.2f"
// in the C locale (the exact binary value rounded, half to even on exact ties).
// Cheap for the values a percentage takes; the download prints one per chunk.
void append_two_decimals(std::string& out, double value);

}  // namespace vantel::install
