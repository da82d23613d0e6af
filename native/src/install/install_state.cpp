#include "install/install_state.hpp"

namespace vantel {

void InstallState::begin_download_phase(platform::Instant start, std::string version) {
  {
    std::lock_guard lock(m_mutex);
    m_fields.start_time = start;
    m_fields.version = std::move(version);
    m_fields.progress = 0.0;
    m_fields.finished = false;
    m_fields.transfer = {};
  }
  notify();
}

void InstallState::record_progress(double percent) {
  {
    std::lock_guard lock(m_mutex);
    m_fields.progress = percent;
  }
  notify();
}

void InstallState::record_progress(double percent, std::uint64_t bytes, std::uint64_t total) {
  {
    std::lock_guard lock(m_mutex);
    m_fields.progress = percent;
    m_fields.transfer.bytes = bytes;
    m_fields.transfer.total = total;
  }
  notify();
}

void InstallState::mark_finished() {
  {
    std::lock_guard lock(m_mutex);
    m_fields.finished = true;
  }
  notify();
}

void InstallState::record_transfer(std::uint64_t bytes, std::uint64_t total) {
  {
    std::lock_guard lock(m_mutex);
    m_fields.transfer.bytes = bytes;
    m_fields.transfer.total = total;
  }
  notify();
}

void InstallState::set_retry_wait(std::optional<RetryWait> wait) {
  {
    std::lock_guard lock(m_mutex);
    m_fields.transfer.retry = wait;
  }
  notify();
}

void InstallState::record_failure(Failure failure) {
  {
    std::lock_guard lock(m_mutex);
    m_fields.transfer.retry.reset();
    m_fields.transfer.failure = failure;
  }
  notify();
}

void InstallState::set_listener(std::function<void()> on_change) {
  std::lock_guard lock(m_mutex);
  m_listener = std::move(on_change);
}

void InstallState::notify() const {
  std::function<void()> listener;
  {
    std::lock_guard lock(m_mutex);
    listener = m_listener;
  }
  if (listener) listener();
}

InstallState::Snapshot InstallState::snapshot() const {
  std::lock_guard lock(m_mutex);
  return m_fields;
}

}  // namespace vantel
