#pragma once
#include <cstdint>
#include <mutex>

#include "platform/clock.hpp"

namespace vantel::tracking {

// One run of the installer as its reports see it: the session id Analytics
// groups them by, and when the run's previous report was made. Shared by the
// run's reports; any thread.
class ReportSession {
 public:
  // Begins now: the id is the run's start in seconds since the Unix epoch.
  ReportSession();
  ReportSession(std::int64_t id, platform::Instant started) : m_id(id), m_previous(started) {}

  std::int64_t id() const { return m_id; }
  // The milliseconds since the run's previous report (the first: since the
  // run began), at least 1; `now` becomes the previous report's time.
  std::int64_t engagement_until(platform::Instant now);

 private:
  std::int64_t m_id;
  std::mutex m_mutex;
  platform::Instant m_previous;
};

}  // namespace vantel::tracking
