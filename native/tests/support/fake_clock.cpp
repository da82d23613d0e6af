/*
 * Adds an atomic offset to a base time function; the fixed-start and real-time constructors
 * delegate to the one that stores that function.
 */
#include "support/fake_clock.hpp"

#include <utility>

namespace vantel::test {

FakeClock::FakeClock(platform::Instant start) : FakeClock([start] { return start; }) {}

FakeClock::FakeClock(RealTime) : FakeClock([] { return std::chrono::steady_clock::now(); }) {}

FakeClock::FakeClock(std::function<platform::Instant()> now) : m_base(std::move(now)) {}

platform::Instant FakeClock::now() { return m_base() + std::chrono::steady_clock::duration(m_offset.load()); }

}  // namespace vantel::test
