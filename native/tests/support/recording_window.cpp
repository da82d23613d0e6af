/*
 * Stands in for a real window by keeping the events and close requests it receives. emit and close
 * look for a planned error first and record the call only if there is none. One mutex guards all
 * of this, and the readers return copies, so a test can inspect them while other threads go on
 * emitting.
 */
#include "support/recording_window.hpp"

namespace vantel::test {

Result<void> RecordingWindow::emit(std::string_view event, const nlohmann::json& payload) {
  std::lock_guard lock(m_mutex);
  if (m_emit_error) return fail(*m_emit_error);
  m_events.push_back(Event{std::string(event), payload});
  return {};
}

Result<void> RecordingWindow::close() {
  std::lock_guard lock(m_mutex);
  if (m_close_error) return fail(*m_close_error);
  ++m_close_requests;
  return {};
}

std::vector<RecordingWindow::Event> RecordingWindow::events() const {
  std::lock_guard lock(m_mutex);
  return m_events;
}

std::vector<nlohmann::json> RecordingWindow::payloads(std::string_view event) const {
  std::lock_guard lock(m_mutex);
  std::vector<nlohmann::json> found;
  for (const Event& e : m_events)
    if (e.name == event) found.push_back(e.payload);
  return found;
}

int RecordingWindow::close_requests() const {
  std::lock_guard lock(m_mutex);
  return m_close_requests;
}

void RecordingWindow::fail_emit(std::optional<std::string> error) {
  // The optional itself decides, so an empty error text still makes emit fail.
  std::lock_guard lock(m_mutex);
  m_emit_error = std::move(error);
}

void RecordingWindow::fail_close(std::optional<std::string> error) {
  std::lock_guard lock(m_mutex);
  m_close_error = std::move(error);
}

}  // namespace vantel::test
