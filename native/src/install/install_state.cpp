#include "install/install_state.hpp"

namespace vantel::install {

void InstallState::begin_checking() {
  {
    std::lock_guard lock(m_mutex);
    ++m_fields.attempt;
  }
  change_status([](InstallStatus& status) { status = InstallStatus{}; });
}

void InstallState::begin_download_phase(platform::Instant start, std::string version) {
  {
    std::lock_guard lock(m_mutex);
    m_fields.start_time = start;
    m_fields.version = std::move(version);
    m_fields.finished = false;
  }
  change_status([](InstallStatus& status) {
    status.phase = InstallPhase::Downloading;
    status.retry.reset();
    status.failure.reset();
  });
}

Result<void> InstallState::show_download_progress(std::uint64_t bytes, std::uint64_t total) {
  const double percent = share_percent(bytes, total);
  std::function<Result<void>(double)> progress;
  {
    std::lock_guard lock(m_mutex);
    progress = m_listener.progress;
  }
  if (progress) {
    if (auto shown = progress(percent); !shown) return shown;
  }
  change_status([&](InstallStatus& status) {
    status.phase = InstallPhase::Downloading;
    status.percent = percent;
    status.bytes = bytes;
    status.total = total;
    status.retry.reset();
    status.failure.reset();
  });
  return {};
}

void InstallState::begin_install_step(InstallPhase step) {
  change_status([step](InstallStatus& status) {
    status.phase = step;
    status.percent = 100.0;
    status.retry.reset();
    status.failure.reset();
  });
}

void InstallState::mark_finished() {
  std::lock_guard lock(m_mutex);
  m_fields.finished = true;
}

void InstallState::record_transfer(std::uint64_t bytes, std::uint64_t total) {
  change_status([&](InstallStatus& status) {
    status.bytes = bytes;
    status.total = total;
    // The bar shows what the file holds from the first frame, not from the next progress event.
    status.percent = share_percent(bytes, total);
  });
}

void InstallState::set_retry_wait(std::optional<RetryWait> wait) {
  change_status([&](InstallStatus& status) {
    // With Downloading as the phase, counts of 3, 2 and 1 seconds all keep Downloading remembered,
    // and the nullopt after them restores it. A nullopt outside a wait leaves the phase alone.
    if (wait) {
      // Only the first count of a wait remembers where the flow was.
      if (status.phase != InstallPhase::Retrying) m_phase_before_retry = status.phase;
      status.phase = InstallPhase::Retrying;
    } else if (status.phase == InstallPhase::Retrying) {
      status.phase = m_phase_before_retry;
    }
    status.retry = wait;
  });
}

void InstallState::record_failure(Failure failure) {
  change_status([&](InstallStatus& status) {
    status.phase = InstallPhase::Failed;
    status.retry.reset();
    status.failure = failure;
  });
}

InstallState::Snapshot InstallState::snapshot() const {
  std::lock_guard lock(m_mutex);
  return m_fields;
}

void InstallState::remember_download(DownloadLeft left) {
  std::lock_guard lock(m_mutex);
  m_download_left = std::move(left);
}

std::optional<DownloadLeft> InstallState::download_left() const {
  std::lock_guard lock(m_mutex);
  return m_download_left;
}

PackageFile& InstallState::package_file(const std::filesystem::path& path) {
  std::lock_guard lock(m_mutex);
  if (!m_package_file || m_package_file->path() != path) m_package_file = std::make_unique<PackageFile>(path);
  return *m_package_file;
}

void InstallState::set_installed_app(std::string path) {
  std::lock_guard lock(m_mutex);
  m_installed_app = std::move(path);
}

std::string InstallState::installed_app() const {
  std::lock_guard lock(m_mutex);
  return m_installed_app;
}

void InstallState::set_listener(StatusListener listener) {
  std::lock_guard lock(m_mutex);
  m_listener = std::move(listener);
}

void InstallState::change_status(const std::function<void(InstallStatus&)>& change) {
  InstallStatus next;
  std::function<void(const InstallStatus&)> listener;
  {
    std::lock_guard lock(m_mutex);
    next = m_status;
    change(next);
    if (next == m_status) return;
    m_status = next;
    listener = m_listener.status;
  }
  if (listener) listener(next);
}

InstallStatus InstallState::status() const {
  std::lock_guard lock(m_mutex);
  return m_status;
}

bool InstallState::try_begin_flow() {
  std::lock_guard lock(m_mutex);
  if (m_flow_running) return false;
  m_flow_running = true;
  return true;
}

void InstallState::end_flow() {
  std::lock_guard lock(m_mutex);
  m_flow_running = false;
}

}  // namespace vantel::install
