#include "tracking/report_session.hpp"

#include <algorithm>

namespace vantel::tracking {

ReportSession::ReportSession()
    : ReportSession(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count(),
          std::chrono::steady_clock::now()) {}

std::int64_t ReportSession::engagement_until(platform::Instant now) {
  std::lock_guard lock(m_mutex);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_previous).count();
  m_previous = std::max(m_previous, now);
  return std::max<std::int64_t>(1, elapsed);
}

}  // namespace vantel::tracking
