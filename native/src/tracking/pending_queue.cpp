#include "tracking/pending_queue.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_io.hpp"
#include "platform/file_lock.hpp"
#include "platform/log.hpp"
#include "platform/os_error.hpp"
#include "platform/system.hpp"
#include "platform/unique_fd.hpp"
#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"
#include "tracking/queue_line_reader.hpp"
#include "tracking/rejected_lines.hpp"
#include "tracking/state_file.hpp"

namespace vantel::tracking {
namespace {

constexpr const char* kQueueName = "pending_events.jsonl";
constexpr const char* kTempName = "pending_events.jsonl.tmp";
constexpr const char* kRejectedName = "pending_events.rejected";
constexpr const char* kRejectedTempName = "pending_events.rejected.tmp";
constexpr const char* kAppendLockName = "pending_events.lock";
constexpr const char* kFlushLockName = "pending_flush.lock";
constexpr const char* kSentMarkerName = "pending_events.sent";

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
    auto fd = open_state_file(lock_file, O_RDWR | O_CREAT);
    if (!fd) return;
    if (auto lock = platform::FileLock::acquire(std::move(*fd))) m_file_lock.emplace(std::move(*lock));
  }

 private:
  std::unique_lock<std::mutex> m_guard;
  std::optional<platform::FileLock> m_file_lock;
};

struct QueuePaths {
  std::filesystem::path dir;
  std::filesystem::path queue;
  std::filesystem::path temp;
  std::filesystem::path marker;
};

QueuePaths paths_of(std::filesystem::path queue) {
  auto dir = queue.parent_path();
  auto temp = dir / kTempName;
  auto marker = dir / kSentMarkerName;
  return {std::move(dir), std::move(queue), std::move(temp), std::move(marker)};
}

// A rewrite needs a new file beside the queue; a queue that cannot be
// rewritten must not be sent from, or what was sent would be sent again.
Result<void> check_writable(const std::filesystem::path& dir) {
  if (::access(dir.c_str(), W_OK) != 0) return fail(platform::last_os_error_text());
  return {};
}

std::optional<TrackPayload> payload_of(const QueueLine& line) {
  if (line.too_long || !platform::is_valid_utf8(line.text)) return std::nullopt;
  auto payload = read_payload(line.text);
  if (!payload) return std::nullopt;
  return std::move(*payload);
}

bool is_payload_line(const QueueLine& line) { return payload_of(line).has_value(); }

bool is_blank_line(const QueueLine& line) { return !line.too_long && platform::is_blank(line.text); }

std::string raw_bytes(const QueueLine& line) {
  std::string raw = line.text;
  if (line.had_cr) raw.push_back('\r');
  if (line.had_lf) raw.push_back('\n');
  return raw;
}

Result<std::uint64_t> size_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(platform::last_os_error_text());
  return static_cast<std::uint64_t>(info.st_size);
}

// Makes the queue what `temp_fd` holds followed by what was appended to the
// queue (open as `queue_fd`) beyond its first `appended_from` bytes: renamed
// over it, or, when that would be empty, the queue is removed. The append lock
// is held meanwhile, so no append is lost. Consumes `temp_fd`; the temporary
// file is gone afterwards either way.
Result<void> replace_queue(const QueuePaths& paths, int queue_fd, std::uint64_t appended_from,
                           platform::UniqueFd temp_fd, bool temp_empty) {
  QueueLock append_lock(append_mutex(), paths.dir / kAppendLockName);
  auto done = [&]() -> Result<void> {
    auto now = size_of(queue_fd);
    if (!now) return fail(now.error());
    auto carried = platform::for_each_chunk(queue_fd, appended_from, *now, [&](std::string_view bytes) {
      return platform::write_all(temp_fd.get(), bytes);
    });
    if (!carried) return carried;
    if (temp_empty && *now == appended_from) {
      if (auto closed = temp_fd.close(); !closed) return closed;
      ::unlink(paths.temp.c_str());
      if (::unlink(paths.queue.c_str()) != 0 && errno != ENOENT) return fail(platform::last_os_error_text());
      return {};
    }
    if (auto synced = platform::sync_to_storage(temp_fd.get()); !synced) return synced;
    if (auto closed = temp_fd.close(); !closed) return closed;
    if (::rename(paths.temp.c_str(), paths.queue.c_str()) != 0) return fail(platform::last_os_error_text());
    return {};
  }();
  if (!done) ::unlink(paths.temp.c_str());
  return done;
}

Result<platform::UniqueFd> open_temp(const QueuePaths& paths) { return create_state_temp(paths.temp); }

// Brings the queue into shape before anything is sent: blank lines go, lines
// that are too long or not a payload move to the rejected file, the oldest
// lines beyond kMaxQueuedLines are dropped, and line endings become LF. The
// file is rewritten only when one of these applies. The number of payload
// lines now queued; nullopt when there is no readable queue. Only the flush
// lock's holder rewrites the file and others only append, so the lines found
// now stay its start: they are read without the append lock, which is taken
// only to carry over what was appended meanwhile.
Result<std::optional<std::size_t>> tidy(const QueuePaths& paths) {
  auto opened = open_state_file(paths.queue, O_RDONLY);
  if (!opened) return std::optional<std::size_t>{};
  platform::UniqueFd fd = std::move(*opened);
  auto size = [&] {
    QueueLock append_lock(append_mutex(), paths.dir / kAppendLockName);
    return size_of(fd.get());
  }();
  if (!size) return std::optional<std::size_t>{};

  std::size_t payloads = 0;
  bool untidy = false;
  {
    QueueLineReader reader(fd.get(), 0, *size);
    QueueLine line;
    for (;;) {
      auto more = reader.next(line);
      if (!more) return std::optional<std::size_t>{};  // unreadable: counts as empty
      if (!*more) break;
      if (is_payload_line(line)) {
        ++payloads;
        untidy = untidy || line.had_cr || !line.had_lf;
      } else {
        untidy = true;
      }
    }
  }
  untidy = untidy || payloads == 0;  // an empty queue file goes
  const std::size_t dropping = payloads > kMaxQueuedLines ? payloads - kMaxQueuedLines : 0;
  if (!untidy && dropping == 0) return std::optional<std::size_t>(payloads);

  auto temp = open_temp(paths);
  if (!temp) return fail(temp.error());
  RejectedLines rejected;
  std::size_t dropped = 0;
  auto kept = [&]() -> Result<std::size_t> {
    platform::BufferedWriter out(temp->get());
    QueueLineReader reader(fd.get(), 0, *size);
    QueueLine line;
    std::size_t written = 0;
    for (;;) {
      auto more = reader.next(line);
      if (!more) return fail(more.error());
      if (!*more) break;
      if (is_blank_line(line)) continue;
      if (!is_payload_line(line)) {
        rejected.add(std::move(line.text));
        continue;
      }
      if (dropped < dropping) {
        ++dropped;
        continue;
      }
      if (auto wrote = out.write(line.text + "\n"); !wrote) return fail(wrote.error());
      ++written;
    }
    if (auto flushed = out.flush(); !flushed) return fail(flushed.error());
    return written;
  }();
  if (!kept) {
    ::unlink(paths.temp.c_str());
    return fail(kept.error());
  }
  rejected.append_to(paths.dir / kRejectedName, paths.dir / kRejectedTempName);
  if (auto replaced = replace_queue(paths, fd.get(), *size, std::move(*temp), *kept == 0); !replaced) {
    return fail(replaced.error());
  }
  if (dropped > 0) {
    platform::log_line("[TRACK] pending queue over " + std::to_string(kMaxQueuedLines) +
                       " events, dropped the oldest " + std::to_string(dropped));
  }
  return std::optional<std::size_t>(*kept);
}

// FNV-1a over the bytes of the queue's start that a flush has sent.
struct PrefixHash {
  std::uint64_t value = 0xcbf29ce484222325ULL;
  void add(std::string_view bytes) {
    for (unsigned char byte : bytes) value = (value ^ byte) * 0x100000001b3ULL;
  }
};

// "<end> <hash>\n" in fixed-width hex: how far the queue's start has been
// sent, and the hash of those bytes. Rewritten in place after every send,
// so that whatever ends the process, what went is never sent again.
std::string marker_text(std::uint64_t end, std::uint64_t hash) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx %016llx\n", static_cast<unsigned long long>(end),
                static_cast<unsigned long long>(hash));
  return text;
}

// Takes the start of the queue that a flush sent but could not take out of
// the file (its marker is left behind) out now. A marker that no longer
// matches the queue's start is stale and goes. An error leaves the marker for
// a later try; until then nothing may be sent.
Result<void> apply_sent_marker(const QueuePaths& paths) {
  auto opened_marker = open_state_file(paths.marker, O_RDONLY);
  if (!opened_marker) return {};
  platform::UniqueFd marker = std::move(*opened_marker);
  char text[40] = {};
  const ssize_t got = ::pread(marker.get(), text, sizeof text - 1, 0);
  unsigned long long end = 0, hash = 0;
  auto drop_marker = [&]() -> Result<void> {
    ::unlink(paths.marker.c_str());
    return {};
  };
  if (got <= 0 || std::sscanf(text, "%16llx %16llx", &end, &hash) != 2) return drop_marker();

  auto opened = open_state_file(paths.queue, O_RDONLY);
  if (!opened) return drop_marker();
  platform::UniqueFd fd = std::move(*opened);
  auto size = size_of(fd.get());
  if (!size || *size < end) return drop_marker();
  PrefixHash prefix;
  auto hashed = platform::for_each_chunk(fd.get(), 0, end, [&](std::string_view bytes) -> Result<void> {
    prefix.add(bytes);
    return {};
  });
  if (!hashed) return hashed;
  if (prefix.value != hash) return drop_marker();

  auto temp = open_temp(paths);
  if (!temp) return fail(temp.error());
  if (auto replaced = replace_queue(paths, fd.get(), end, std::move(*temp), true); !replaced) return replaced;
  return drop_marker();
}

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

std::filesystem::path pending_events_path(const std::filesystem::path& state_dir) { return state_dir / kQueueName; }

std::filesystem::path rejected_events_path(const std::filesystem::path& state_dir) { return state_dir / kRejectedName; }

Result<void> persist_pending(const std::filesystem::path& state_dir, const TrackPayload& payload) {
  const auto paths = paths_of(pending_events_path(state_dir));
  std::error_code error;
  std::filesystem::create_directories(paths.dir, error);
  if (error) return fail(platform::os_error_text(error.value()));
  if (auto writable = check_writable(paths.dir); !writable) return writable;
  std::string line = queue_line_json(payload);
  if (line.size() > kMaxQueueLine) return fail("the payload is longer than a queue line may be");
  line.push_back('\n');

  QueueLock append_lock(append_mutex(), paths.dir / kAppendLockName);
  auto opened = open_state_file(paths.queue, O_RDWR | O_CREAT | O_APPEND);
  if (!opened) return fail(opened.error());
  platform::UniqueFd fd = std::move(*opened);
  auto size = size_of(fd.get());
  if (!size) return fail(size.error());
  if (*size > 0) {
    // A line cut short by a crash must not swallow this one.
    char last = '\n';
    if (::pread(fd.get(), &last, 1, static_cast<off_t>(*size - 1)) == 1 && last != '\n') line.insert(0, "\n");
  }
  // One write: a process killed meanwhile leaves the whole line or none of it.
  if (auto written = platform::write_all(fd.get(), line); !written) return written;
  if (auto synced = platform::sync_to_storage(fd.get()); !synced) return synced;
  return fd.close();
}

Result<bool> flush_pending_events(platform::HttpClient& client, const std::filesystem::path& state_dir,
                                  const std::string& request_address, const platform::RetryPolicy& policy,
                                  const platform::HttpTimeouts& limits, platform::Clock& clock) {
  const auto paths = paths_of(pending_events_path(state_dir));
  QueueLock flush_lock(flush_mutex(), paths.dir / kFlushLockName);

  if (auto applied = apply_sent_marker(paths); !applied) return fail(applied.error());
  auto queued = tidy(paths);
  if (!queued) return false;  // cannot be rewritten: send nothing
  if (!*queued) return true;
  if (!check_writable(paths.dir)) return false;
  auto opened = open_state_file(paths.queue, O_RDONLY);
  if (!opened) return true;  // gone meanwhile
  platform::UniqueFd fd = std::move(*opened);
  auto size = size_of(fd.get());
  if (!size) return false;
  auto opened_marker = open_state_file(paths.marker, O_WRONLY | O_CREAT | O_TRUNC);
  if (!opened_marker) return false;
  platform::UniqueFd marker = std::move(*opened_marker);
  // What is sent must be taken out afterwards, which needs the temporary file.
  if (auto probe = open_temp(paths); !probe) {
    ::unlink(paths.marker.c_str());
    return false;
  }

  // Oldest first; the first line that cannot be delivered stops the flush, so
  // that what arrives keeps the order of the queue. Lines appended meanwhile
  // wait for the next flush.
  QueueLineReader reader(fd.get(), 0, *size);
  QueueLine line;
  PrefixHash prefix;
  std::size_t sent = 0;
  while (sent < **queued) {
    auto more = reader.next(line);
    if (!more || !*more) break;
    auto payload = payload_of(line);
    if (!payload || !send_payload_with_retry(client, request_address, *payload, policy, limits, clock)) break;
    prefix.add(raw_bytes(line));
    ++sent;
    const std::string text = marker_text(line.end, prefix.value);
    if (::pwrite(marker.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) break;
  }
  (void)marker.close();
  if (sent == 0) {
    ::unlink(paths.marker.c_str());
    ::unlink(paths.temp.c_str());
    return false;
  }
  if (auto applied = apply_sent_marker(paths); !applied) return fail(applied.error());
  return sent == **queued;
}

}  // namespace vantel::tracking
