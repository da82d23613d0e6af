/*
 * Paces the reports of download progress. update() stores the newest counts and either sends them
 * or marks them held; tick() and send_within() deliver what was held. Each of them sends through
 * send(), which starts the gap anew.
 */
#include "install/download/progress_events.hpp"

namespace vantel::install {
namespace {
// An event may follow the last one once 200 whole milliseconds have passed.
constexpr std::chrono::milliseconds kEventGap{200};
}  // namespace

Result<void> ProgressEvents::update(std::uint64_t bytes, std::uint64_t total) {
  // Without a total there is no share to show.
  if (total == 0) return {};
  m_bytes = bytes;
  m_total = total;
  if (bytes == total || until_due().count() == 0) return send();
  // A value with the same percentage as the last one sent is not held, as it would change nothing.
  m_held = share_percent(bytes, total) != m_sent;
  return {};
}

Result<void> ProgressEvents::tick() {
  if (!m_held || until_due().count() > 0) return {};
  return send();
}

Result<std::chrono::milliseconds> ProgressEvents::send_within(std::chrono::milliseconds budget) {
  if (!m_held) return std::chrono::milliseconds(0);
  const auto wait = until_due();
  // The value stays held for a later call.
  if (wait > budget) return std::chrono::milliseconds(0);
  if (wait.count() > 0) m_clock.sleep_for(wait);
  if (auto sent = send(); !sent) return std::unexpected(std::move(sent.error()));
  return wait;
}

std::chrono::milliseconds ProgressEvents::until_due() const {
  // The cast cuts off fractions: 199.9 ms count as 199, which leaves 1 ms to wait.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now() - m_last_emission);
  return elapsed >= kEventGap ? std::chrono::milliseconds(0) : kEventGap - elapsed;
}

Result<void> ProgressEvents::send() {
  if (auto shown = m_state.show_download_progress(m_bytes, m_total); !shown)
    return fail("事件发送失败: " + shown.error());
  // Reached only after a successful show, so a failed one leaves the value held if it was.
  m_last_emission = m_clock.now();
  m_sent = share_percent(m_bytes, m_total);
  m_held = false;
  return {};
}

}  // namespace vantel::install
