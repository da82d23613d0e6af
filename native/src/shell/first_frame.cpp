/*
 * Logs start-up measurements for the paint probe: two events stamped in nanoseconds of the
 * monotonic clock, and the page's language without a time.
 */
#include "shell/first_frame.hpp"

#include <ctime>
#include <string>

#include "platform/log.hpp"

namespace vantel::shell {

namespace {

void probe(const char* what) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened before multiplying: 2 s and 5 ns give 2000000005.
  const long long nanoseconds = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  platform::log_line(std::string("[PROBE] ") + what + ", monotonic_ns=" + std::to_string(nanoseconds));
}

}  // namespace

void note_page_language(const std::string& language) { platform::log_line("[PROBE] page language " + language); }

void note_first_frame() { probe("first paint"); }

void note_window_shown() { probe("window shown"); }

}  // namespace vantel::shell
