#pragma once
#include <chrono>
#include <functional>

namespace vantel::platform {

using Instant = std::chrono::steady_clock::time_point;

// The monotonic clock that every elapsed-seconds measurement reads.
Instant monotonic_now();

// Replaces the clock (tests only); an empty function restores the real one.
void set_monotonic_clock(std::function<Instant()> clock);

// Whole seconds from `since` to now, fractions dropped, never negative.
long long whole_seconds_since(Instant since);

}  // namespace vantel::platform
