// Coverage for libFuzzer from g++'s -fsanitize-coverage=trace-pc: every basic
// block calls __sanitizer_cov_trace_pc, which counts its address in a table
// that libFuzzer reads as "extra counters" (the section name is its contract).
// Addresses that share a slot only blur coverage; they never break a run.
#include <cstddef>
#include <cstdint>

namespace {
constexpr std::size_t kSlots = std::size_t{1} << 16;
}

__attribute__((section("__libfuzzer_extra_counters"), used)) std::uint8_t vantel_fuzz_pc_counters[kSlots];

extern "C" __attribute__((no_sanitize_address, no_sanitize_undefined, no_sanitize_coverage)) void
__sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  ++vantel_fuzz_pc_counters[(pc ^ (pc >> 16)) & (kSlots - 1)];
}

// g++'s trace-cmp also reports floating-point comparisons, which libFuzzer has
// no hooks for; they carry nothing the mutator could use here.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
