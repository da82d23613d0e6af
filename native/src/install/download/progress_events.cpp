#include "install/download/progress_events.hpp"

namespace vantel::install {
namespace {
// An event may follow the last one once 200 whole milliseconds have passed.
constexpr std::chrono::milliseconds kEventGap{200};
}  // namespace

Result<void> ProgressEvents::update(std::uint64_t bytes, std::uint64_t total) {
  if (total == 0) return {};
  m_bytes = bytes;
  m_total = total;
  if (bytes == total || until_due().count() == 0) return send();
  m_held = static_cast<double>(bytes) / static_cast<double>(total) * 100.0 != m_sent;
  return {};
}

Result<void> ProgressEvents::tick() {
  if (!m_held || until_due().count() > 0) return {};
  return send();
}

Result<std::chrono::milliseconds> ProgressEvents::send_within(std::chrono::milliseconds budget) {
  if (!m_held) return std::chrono::milliseconds(0);
  const auto wait = until_due();
  if (wait > budget) return std::chrono::milliseconds(0);
  if (wait.count() > 0) m_clock.sleep_for(wait);
  if (auto sent = send(); !sent) return std::unexpected(std::move(sent.error()));
  return wait;
}

std::chrono::milliseconds ProgressEvents::until_due() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now() - m_last_emission);
  return elapsed >= kEventGap ? std::chrono::milliseconds(0) : kEventGap - elapsed;
}

Result<void> ProgressEvents::send() {
  const double percent = static_cast<double>(m_bytes) / static_cast<double>(m_total) * 100.0;
  if (auto sent = m_window.emit("download_progress", percent); !sent) return fail("事件发送失败: " + sent.error());
  m_last_emission = m_clock.now();
  m_sent = percent;
  m_held = false;
  m_state.record_progress(percent, m_bytes, m_total);
  return {};
}

}  // namespace vantel::install
