#include "install/download/package_download.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <sys/stat.h>

#include "install/download/package_file.hpp"
#include "install/download/progress_events.hpp"
#include "install/download/resume_rules.hpp"
#include "install/download/retry_schedule.hpp"
#include "install/download/temp_dir.hpp"
#include "install/two_decimals.hpp"
#include "platform/log.hpp"
#include "platform/os_error.hpp"
#include "platform/retry.hpp"
#include "platform/system.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

// How often a held-back progress value is looked at while no data arrives.
constexpr std::chrono::milliseconds kProgressTick{10};

// Runs for every chunk, some seventy times per MiB: written into the caller's
// buffer, so nothing is allocated once it has grown.
void format_progress_line(std::string& line, std::uint64_t downloaded, std::size_t chunk_size, double percent) {
  char number[24];  // the longest 64-bit number has 20 digits
  line.clear();
  line += "已下载: ";
  line.append(number, std::to_chars(number, number + sizeof number, downloaded).ptr);
  line += " bytes, 当前块大小: ";
  line.append(number, std::to_chars(number, number + sizeof number, chunk_size).ptr);
  line += " bytes, 进度: ";
  append_two_decimals(line, percent);
  line += '%';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// How one attempt ended.
struct AttemptEnd {
  enum class How { Done, Retry, RetryFromStart, Fail };
  How how = How::Done;
  FlowError error;
  std::optional<std::chrono::seconds> retry_after;
  RetryReason reason = RetryReason::Other;
};

AttemptEnd ended(AttemptEnd::How how, std::string text, FailureKind kind) {
  return {how, flow_fail(std::move(text), kind).error(), std::nullopt, RetryReason::Other};
}

AttemptEnd no_room(std::string_view what, std::uint64_t needed, std::uint64_t available) {
  AttemptEnd end = ended(AttemptEnd::How::Fail,
                         std::string(what) + "空间不足: 需要 " + megabytes_text(needed, true) + ", 可用 " +
                             megabytes_text(available, false),
                         FailureKind::Space);
  end.error.failure.needed_bytes = needed;
  end.error.failure.free_bytes = available;
  return end;
}

bool same_volume(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// The destination is told it is full before the download rather than after
// it. The bundle's size is not known yet: the package's declared size stands
// in (the exact check comes before the copy). On the download's own volume the
// rest of the download needs its room as well.
std::optional<AttemptEnd> destination_too_full(const std::filesystem::path& destination,
                                               const std::filesystem::path& download_dir, std::uint64_t package_size,
                                               std::uint64_t download_rest) {
  if (destination.empty()) return std::nullopt;
  const auto free = free_bytes_in(destination);
  if (!free) return std::nullopt;
  const std::uint64_t needed = package_size + (same_volume(destination, download_dir) ? download_rest : 0);
  if (needed <= *free) return std::nullopt;
  return no_room("目标磁盘", needed, *free);
}

// A file operation that failed: its text after `prefix`.
AttemptEnd file_failure(FlowError fault, std::string_view prefix = {}) {
  return {AttemptEnd::How::Fail, prefixed(prefix, std::move(fault)).error(), std::nullopt, RetryReason::Other};
}

// One download across its attempts.
class Download {
 public:
  Download(platform::HttpClient& client, const std::string& url, InstallState& state, const NetworkLimits& limits,
           platform::Clock& clock, std::filesystem::path directory, const std::filesystem::path& destination)
      : m_client(client),
        m_url(url),
        m_state(state),
        m_limits(limits),
        m_clock(clock),
        m_directory(std::move(directory)),
        m_destination(destination),
        m_file(state.package_file(m_directory / package_file_name(url))) {}

  FlowResult<std::filesystem::path> run() {
    if (const auto left = m_state.download_left(); left && left->url == m_url && left->path == m_file.path().native()) {
      if (left->complete && still_as_left(*left)) return use_whole_package(*left);
      // The file must still hold that much (m_file.size()).
      if (!left->complete && can_resume(left->point)) m_point = left->point;
    }
    // Only attempts that add nothing count against the limit, so a line that
    // drops often still gets the package; the attempts in all stay bounded.
    std::uint64_t most_in_file = m_point.offset;
    std::optional<AttemptEnd> end;
    std::optional<FlowError> between;  // what failed between two attempts
    const platform::RetryPolicy& policy = m_limits.download_retry;
    platform::run_with_retries(
        policy, m_clock,
        [&](int, std::optional<std::chrono::milliseconds>) {
          end = run_attempt();
          const bool headway = m_point.offset > most_in_file;
          most_in_file = std::max(most_in_file, m_point.offset);
          const bool again = end->how == AttemptEnd::How::Retry;
          const bool again_from_start = end->how == AttemptEnd::How::RetryFromStart;
          return platform::AttemptVerdict{.again = again || again_from_start,
                                          .headway = headway,
                                          .retry_after = end->retry_after,
                                          .outlasts = again && can_outlast_a_break(m_point),
                                          .headway_at = m_last_byte_at};
        },
        [&](const platform::RetryPause& pause) {
          if (auto ready = ready_for_next_attempt(*end, policy.attempts, pause); !ready) {
            between = std::move(ready.error());
            return false;
          }
          return true;
        });
    if (between) return failed(std::move(*between));
    if (end->how != AttemptEnd::How::Done) return failed(std::move(end->error));
    m_point = {m_total, m_total, m_point.validator};
    remember(true);
    platform::log_line("下载完成: " + platform::debug_quoted(m_file.path().native()));
    return m_file.path();
  }

 private:
  std::optional<platform::FileIdentity> file_identity() const { return platform::regular_file_identity(m_file.path()); }

  void remember(bool complete) {
    const auto identity = file_identity();
    if (!identity) return m_state.remember_download({});
    m_state.remember_download(DownloadLeft{m_url, m_file.path().native(), m_point, complete, identity->device,
                                           identity->inode, identity->modified_ns});
  }

  // Between two attempts: the file made ready for the next one, the retry
  // logged, the held-back value sent, the pause waited out.
  FlowResult<void> ready_for_next_attempt(const AttemptEnd& end, int max_attempts, const platform::RetryPause& pause) {
    if (end.how == AttemptEnd::How::RetryFromStart) {
      if (auto restarted = start_again(); !restarted) return restarted;
    } else if (m_point.offset > 0 && !can_resume(m_point)) {
      platform::log_line("重新从头下载: 响应没有可用于续传的校验值 (强 ETag 或 Last-Modified)");
      if (auto restarted = start_again(); !restarted) return restarted;
    }
    const RetryWait wait{pause.next, std::max(max_attempts, pause.out_of), 0, m_point.offset, end.error.failure.kind,
                         end.reason};
    platform::log_line(retry_line("下载", wait, pause.length, true, end.error.text));
    // The value held back when the attempt ended goes before the wait.
    auto waited = m_progress.send_within(pause.length);
    if (!waited) return flow_fail(std::move(waited.error()));
    wait_for_next_attempt(pause.length - *waited, wait, m_state, m_clock);
    return {};
  }

  // The share of the package in the file goes into the fail report, whatever
  // the last event said.
  FlowResult<std::filesystem::path> failed(FlowError error) {
    error.package_share = share_percent(m_point.offset, m_point.total.value_or(0));
    remember(false);
    return std::unexpected(std::move(error));
  }

  // The bytes in the file cannot be continued: the file is emptied at once,
  // so that it never holds more than the next attempt builds on.
  FlowResult<void> start_again() {
    const std::optional<std::uint64_t> total = m_point.total;
    const bool had_bytes = m_point.offset > 0;
    m_point = {};
    if (!had_bytes) return {};
    if (auto emptied = m_file.reset(); !emptied) return emptied;
    if (!total) return {};
    m_state.record_transfer(0, *total);
    if (auto sent = m_progress.update(0, *total); !sent) return flow_fail(std::move(sent.error()));
    return {};
  }

  bool still_as_left(const DownloadLeft& left) const {
    const auto now = file_identity();
    return now && left.point.total && now->size == *left.point.total && now->device == left.device &&
           now->inode == left.inode && now->modified_ns == left.modified_ns;
  }

  // The whole package from an earlier run of this process: no request at all.
  FlowResult<std::filesystem::path> use_whole_package(const DownloadLeft& left) {
    const std::uint64_t total = *left.point.total;
    platform::log_line("使用已下载的安装包: " + platform::debug_quoted(m_file.path().native()));
    if (auto shown = m_state.show_download_progress(total, total); !shown)
      return flow_fail("事件发送失败: " + shown.error());
    platform::log_line("下载完成: " + platform::debug_quoted(m_file.path().native()));
    return m_file.path();
  }

  AttemptEnd run_attempt() {
    m_end.reset();
    m_writing = false;
    m_complete = false;
    platform::HttpClient::StreamSink sink;
    sink.on_head = [this](const platform::ResponseHead& head) { return on_head(head); };
    sink.on_chunk = [this](std::string_view chunk) { return on_chunk(chunk); };
    sink.on_tick = [this]() -> Result<void> {
      if (auto sent = m_progress.tick(); !sent)
        return stop(ended(AttemptEnd::How::Fail, sent.error(), FailureKind::Other));
      return {};
    };
    sink.tick = kProgressTick;
    // No overall limit: a large package on a slow line may take long.
    const platform::HttpTimeouts limits{m_limits.connect, std::chrono::milliseconds(0), m_limits.stall};
    auto streamed = m_client.get_stream(m_url, limits, sink, resume_headers(m_point));
    if (m_writing) m_point.offset = m_downloaded;

    if (m_end) return std::move(*m_end);
    if (!streamed) {
      const auto& error = streamed.error();
      // A request failure is the client's text alone; our own sink's texts are in m_end.
      std::string text =
          error.stage == platform::HttpError::Stage::Body ? "读取流失败: " + error.description : error.description;
      AttemptEnd end = ended(is_transient(error) ? AttemptEnd::How::Retry : AttemptEnd::How::Fail, std::move(text),
                             failure_kind_of(error));
      end.reason = retry_reason_of(error);
      return end;
    }
    if (m_complete || m_downloaded == m_total) return {};
    // A partial reply for less than the rest: ask again for what is missing.
    AttemptEnd end = ended(AttemptEnd::How::Retry,
                           "读取流失败: 响应在第 " + std::to_string(m_downloaded) + " 字节处结束", FailureKind::Server);
    end.reason = RetryReason::Break;
    return end;
  }

  Result<void> stop(AttemptEnd end) {
    std::string text = end.error.text;
    m_end = std::move(end);
    return fail(std::move(text));
  }

  Result<void> on_head(const platform::ResponseHead& head) {
    const HeadVerdict verdict = judge_head(m_point, head);
    using Action = HeadVerdict::Action;
    switch (verdict.action) {
      case Action::Complete:
        m_complete = true;
        m_total = verdict.total;
        m_downloaded = m_total;
        return {};
      case Action::Retry: {
        AttemptEnd end = ended(AttemptEnd::How::Retry, verdict.error, verdict.kind);
        end.retry_after = retry_after_of(head.header("Retry-After"));
        return stop(std::move(end));
      }
      case Action::RetryFromStart:
        return stop(ended(AttemptEnd::How::RetryFromStart, verdict.error, verdict.kind));
      case Action::Fail:
        return stop(ended(AttemptEnd::How::Fail, verdict.error, verdict.kind));
      case Action::Start:
      case Action::Append:
        break;
    }
    const bool from_start = verdict.action == Action::Start;
    const std::uint64_t offset = from_start ? 0 : m_point.offset;

    if (const auto free = free_bytes_in(m_directory)) {
      const std::uint64_t available = *free + (from_start ? m_file.bytes_freed_by_start() : 0);
      const std::uint64_t needed = verdict.total - offset;
      if (needed > available) return stop(no_room("下载目录", needed, available));
    }
    if (auto full = destination_too_full(m_destination, m_directory, verdict.total, verdict.total - offset))
      return stop(std::move(*full));

    if (from_start) {
      if (m_point.offset > 0)
        platform::log_line("重新从头下载: 服务器未续传 (" + platform::status_line(head.status) + ")");
      if (auto emptied = m_file.reset(); !emptied) return stop(file_failure(std::move(emptied.error())));
      m_point = {0, verdict.total, verdict.validator};
    } else if (m_file.size() != offset) {
      return stop(ended(AttemptEnd::How::RetryFromStart, "下载续传失败: 本地文件已被更改", FailureKind::Other));
    }
    m_writing = true;
    m_downloaded = offset;
    m_total = verdict.total;
    m_reply_end = std::min(verdict.end, verdict.total);
    m_state.record_transfer(m_downloaded, m_total);
    m_progress.restart_clock();
    // After a restart from byte 0 the page still shows the bytes from before.
    if (auto sent = m_progress.update(m_downloaded, m_total); !sent)
      return stop(ended(AttemptEnd::How::Fail, sent.error(), FailureKind::Other));
    return {};
  }

  Result<void> on_chunk(std::string_view chunk) {
    if (!m_writing) return {};  // the body of a reply that needs none
    // Bytes past the reply's own end are never written: the attempt ends there.
    const bool runs_past = chunk.size() > m_reply_end - m_downloaded;
    if (runs_past) chunk = chunk.substr(0, m_reply_end - m_downloaded);
    if (auto kept = write_chunk(chunk); !kept) return kept;
    if (runs_past)
      return stop(ended(AttemptEnd::How::Retry,
                        "读取流失败: 响应超出了它声明的结尾 (第 " + std::to_string(m_reply_end) + " 字节)",
                        FailureKind::Server));
    return {};
  }

  Result<void> write_chunk(std::string_view chunk) {
    if (chunk.empty()) return {};
    if (auto written = m_file.append(chunk); !written) {
      AttemptEnd end = file_failure(std::move(written.error()), "写入文件失败: ");
      if (end.error.failure.kind == FailureKind::Space) {
        // A partial package nobody can finish only takes the room the user needs.
        m_file.remove();
        m_writing = false;
        m_point = {};
        // Nothing is left in the file: the next attempt needs room for the whole package.
        end.error.failure.needed_bytes = m_total;
        end.error.failure.free_bytes = free_bytes_in(m_directory);
      }
      return stop(std::move(end));
    }
    m_downloaded += chunk.size();
    m_last_byte_at = m_clock.now();
    format_progress_line(m_line, m_downloaded, chunk.size(), share_percent(m_downloaded, m_total));
    platform::log_line(m_line);
    if (auto sent = m_progress.update(m_downloaded, m_total); !sent)
      return stop(ended(AttemptEnd::How::Fail, sent.error(), FailureKind::Other));
    return {};
  }

  platform::HttpClient& m_client;
  const std::string& m_url;
  InstallState& m_state;
  const NetworkLimits& m_limits;
  platform::Clock& m_clock;
  const std::filesystem::path m_directory;
  const std::filesystem::path m_destination;  // empty: not checked
  PackageFile& m_file;                        // kept by `state` for later runs
  ResumePoint m_point;
  std::uint64_t m_downloaded = 0;  // bytes of the package in the file
  std::uint64_t m_total = 0;
  std::uint64_t m_reply_end = 0;  // this attempt's reply carries bytes up to here
  std::optional<platform::Instant> m_last_byte_at;
  bool m_writing = false;   // this attempt's body goes into the file
  bool m_complete = false;  // the file already held the whole package
  std::optional<AttemptEnd> m_end;
  ProgressEvents m_progress{m_state, m_clock};
  std::string m_line;
};

}  // namespace

Result<void> check_download_address(std::string_view url) {
  for (unsigned char c : url)
    if (platform::is_ascii_control(c)) return fail("下载地址无效: 含有控制字符");
  const std::string_view path = url.substr(0, std::min(url.find('?'), url.find('#')));
  for (size_t i = 0; i + 2 < path.size(); ++i) {
    if (path[i] != '%') continue;
    const int high = hex_digit(path[i + 1]);
    const int low = hex_digit(path[i + 2]);
    if (high >= 0 && low >= 0 && platform::is_ascii_control(static_cast<unsigned char>(high * 16 + low)))
      return fail("下载地址无效: 含有控制字符");
  }
  return {};
}

std::string package_file_name(std::string_view url) {
  url = url.substr(0, url.find('#'));
  url = url.substr(0, url.find('?'));
  const size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

FlowResult<std::filesystem::path> download_package(platform::HttpClient& client, const std::string& url,
                                                   InstallState& state, const NetworkLimits& limits,
                                                   platform::Clock& clock, const std::filesystem::path& state_dir,
                                                   const std::filesystem::path& destination) {
  if (auto checked = check_download_address(url); !checked) return flow_fail(checked.error());
  auto directory = package_directory(state_dir);
  if (!directory) return std::unexpected(std::move(directory.error()));
  return Download(client, url, state, limits, clock, std::move(*directory), destination).run();
}

}  // namespace vantel::install
