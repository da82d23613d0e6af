#include "tracking/pending_queue.hpp"

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/file_lock.hpp"
#include "platform/os_error.hpp"
#include "platform/file_io.hpp"
#include "tracking/state_dir.hpp"
#include "platform/text_decode.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::tracking {
namespace {

constexpr const char* kQueueName = "pending_events.jsonl";
constexpr const char* kTempName = "pending_events.jsonl.tmp";
constexpr const char* kAppendLockName = "pending_events.lock";
constexpr const char* kFlushLockName = "pending_flush.lock";

// Never destroyed: detached report threads may hold them while the process exits.
std::mutex& append_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::mutex& flush_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// The process mutex keeps threads apart, the flock other processes. Without a
// lock file (directory not writable) the queue cannot be written either, so
// the mutex alone is enough for what is left to do.
class QueueLock {
 public:
  QueueLock(std::mutex& mutex, const std::filesystem::path& lock_file) : m_guard(mutex) {
    if (auto lock = platform::FileLock::acquire(lock_file)) m_file_lock.emplace(std::move(*lock));
  }

 private:
  std::unique_lock<std::mutex> m_guard;
  std::optional<platform::FileLock> m_file_lock;
};

}  // namespace

std::vector<std::string_view> split_queue_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::filesystem::path pending_events_path() { return installer_state_dir() / kQueueName; }

Result<void> persist_pending(const TrackPayload& payload) {
  const auto path = pending_events_path();
  const auto dir = path.parent_path();
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return fail(platform::os_error_text(error.value()));
  const std::string line = payload_json(payload);

  QueueLock lock(append_mutex(), dir / kAppendLockName);
  auto current = platform::read_file_if_exists(path);
  if (!current) return fail(current.error());
  std::string content = current->value_or(std::string());
  if (!content.empty() && content.back() != '\n') content.push_back('\n');
  content += line;
  content.push_back('\n');
  return platform::replace_file_atomically(path, dir / kTempName, content);
}

Result<bool> flush_pending_events(platform::HttpClient& client, const std::string& request_address,
                                  std::chrono::milliseconds retry_pause_unit) {
  const auto path = pending_events_path();
  const auto dir = path.parent_path();
  QueueLock flush_lock(flush_mutex(), dir / kFlushLockName);

  // Only appends can change the file while this flush holds its lock, so what
  // it reads now stays a prefix of the file until the rewrite below.
  std::string read_text;
  {
    QueueLock append_lock(append_mutex(), dir / kAppendLockName);
    auto read = platform::read_file_if_exists(path);
    if (!read || !*read) return true;
    read_text = std::move(**read);
  }

  std::vector<std::string_view> kept;
  for (std::string_view line : split_queue_lines(read_text)) {
    if (!platform::is_valid_utf8(line)) {
      kept.push_back(line);
      continue;
    }
    if (platform::trim_unicode_whitespace(line).empty()) continue;
    auto payload = read_payload(line);
    if (!payload || !send_payload_with_retry(client, request_address, *payload, retry_pause_unit)) {
      kept.push_back(line);
    }
  }
  const bool all_sent = kept.empty();

  QueueLock append_lock(append_mutex(), dir / kAppendLockName);
  auto current = platform::read_file_if_exists(path);
  if (!current) return fail(current.error());
  std::string_view now = current->has_value() ? std::string_view(**current) : std::string_view();
  if (!now.starts_with(read_text)) {
    // Someone rewrote the queue without the flush lock; leave their version
    // alone rather than lose or duplicate lines in it.
    return all_sent;
  }
  std::string content;
  for (std::string_view line : kept) {
    content += line;
    content.push_back('\n');
  }
  for (std::string_view line : split_queue_lines(now.substr(read_text.size()))) {
    if (platform::is_blank(line)) continue;
    content += line;
    content.push_back('\n');
  }
  if (content.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return true;
  }
  if (auto replaced = platform::replace_file_atomically(path, dir / kTempName, content); !replaced) {
    return fail(replaced.error());
  }
  return all_sent;
}

}  // namespace vantel::tracking
