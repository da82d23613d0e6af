#include "install/install_state.hpp"

namespace vantel {

void InstallState::begin_download_phase(platform::Instant start, std::string version) {
  std::lock_guard lock(m_mutex);
  m_fields.start_time = start;
  m_fields.version = std::move(version);
  m_fields.progress = 0.0;
  m_fields.finished = false;
}

void InstallState::record_progress(double percent) {
  std::lock_guard lock(m_mutex);
  m_fields.progress = percent;
}

void InstallState::mark_finished() {
  std::lock_guard lock(m_mutex);
  m_fields.finished = true;
}

InstallState::Snapshot InstallState::snapshot() const {
  std::lock_guard lock(m_mutex);
  return m_fields;
}

}  // namespace vantel
