#include "package_host.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "console.hpp"
#include "platform/system.hpp"

namespace vantel::standin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kSliceLimit = 64 * 1024;
constexpr auto kPauseStep = std::chrono::milliseconds(50);
// A stall holds its connection at most this long: the installer gives up far sooner.
constexpr auto kLongestStall = std::chrono::minutes(2);

// The faults that happen once per stand-in run (--reset-at, --stall-at).
struct OnceFaults {
  std::atomic<bool> reset_done{false};
  std::atomic<bool> stall_done{false};
};

// The byte at PERCENT % of `size`.
std::optional<std::uint64_t> byte_at(std::optional<double> percent, std::uint64_t size) {
  if (!percent) return std::nullopt;
  return static_cast<std::uint64_t>(static_cast<double>(size) * *percent / 100.0);
}

// One transfer: the open file and how far it got. Lives until the server releases
// the content provider.
class Transfer {
 public:
  // Sends bytes [start, end) of a file of `file_size` bytes.
  Transfer(int fd, std::uint64_t file_size, std::uint64_t start, std::uint64_t end, const Options& options,
           OnceFaults& once, const std::atomic<bool>& stopping, std::string path)
      : m_fd(fd),
        m_size(end),
        m_start(start),
        m_options(options),
        m_once(once),
        m_stopping(stopping),
        m_path(std::move(path)),
        m_sent(start),
        m_reset_at(byte_at(options.reset_at, file_size)),
        m_stall_at(byte_at(options.stall_at, file_size)) {}
  ~Transfer() { ::close(m_fd); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sends the next slice from `offset` (a byte of the file); false closes the
  // connection. Sets `at_end` when the whole file has gone.
  bool send_slice(std::size_t offset, httplib::DataSink& sink, bool& at_end) {
    at_end = offset >= m_size;
    if (at_end) return true;
    if (m_options.reset_after && offset >= *m_options.reset_after) {
      m_outcome = "connection closed after " + std::to_string(offset) + " bytes (--reset-after)";
      return false;
    }
    if (m_reset_at && offset >= *m_reset_at && !m_once.reset_done.exchange(true)) {
      m_outcome = "connection broken at byte " + std::to_string(offset) + " (--reset-at)";
      return false;
    }
    if (m_stall_at && offset >= *m_stall_at && !m_once.stall_done.exchange(true)) {
      say("  " + m_path + ": stalling at byte " + std::to_string(offset) + " (--stall-at)");
      stall(sink);
      m_outcome = "stalled at byte " + std::to_string(offset) + " (--stall-at)";
      return false;
    }
    std::size_t slice = std::min<std::uint64_t>(kSliceLimit, m_size - offset);
    if (m_options.reset_after) slice = std::min<std::uint64_t>(slice, *m_options.reset_after - offset);
    for (const auto& at : {m_reset_at, m_stall_at})
      if (at && offset < *at) slice = std::min<std::uint64_t>(slice, *at - offset);
    if (m_options.speed > 0) {
      slice = std::min<std::uint64_t>(slice, std::max<std::uint64_t>(1, m_options.speed / 10));
      if (!pace(offset, sink)) return false;
    }
    m_buffer.resize(slice);
    ssize_t got = ::pread(m_fd, m_buffer.data(), slice, static_cast<off_t>(offset));
    if (got <= 0) {
      m_outcome = "could not read the package at byte " + std::to_string(offset) + ": " +
                  (got < 0 ? std::strerror(errno) : "file shrank");
      return false;
    }
    if (!sink.write(m_buffer.data(), static_cast<std::size_t>(got))) {
      m_outcome = "client went away after " + std::to_string(offset) + " bytes";
      return false;
    }
    m_sent = offset + static_cast<std::uint64_t>(got);
    return true;
  }

  void finish(bool success) {
    if (success && m_outcome.empty()) {
      m_outcome =
          "sent bytes " + std::to_string(m_start) + " to " + std::to_string(m_sent) + " of " + std::to_string(m_size);
    }
    if (m_outcome.empty()) m_outcome = "ended after " + std::to_string(m_sent) + " bytes";
    say("  " + m_path + ": " + m_outcome);
  }

 private:
  // Sends nothing, keeping the connection open, until the stand-in stops or
  // the longest stall has passed.
  void stall(httplib::DataSink& sink) {
    const auto until = Clock::now() + kLongestStall;
    while (Clock::now() < until && !m_stopping.load() && sink.is_writable()) std::this_thread::sleep_for(kPauseStep);
  }

  // Waits until the byte at `offset` is due at the chosen speed, in short steps
  // so that a departed client or a stopping server ends the wait.
  bool pace(std::size_t offset, httplib::DataSink& sink) {
    auto due = m_started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                               static_cast<double>(offset - m_start) / static_cast<double>(m_options.speed)));
    while (Clock::now() < due) {
      if (m_stopping.load()) {
        m_outcome = "stand-in stopping after " + std::to_string(offset) + " bytes";
        return false;
      }
      if (!sink.is_writable()) {
        m_outcome = "client went away after " + std::to_string(offset) + " bytes";
        return false;
      }
      std::this_thread::sleep_for(std::min<Clock::duration>(kPauseStep, due - Clock::now()));
    }
    return true;
  }

  int m_fd;
  std::uint64_t m_size;   // one past the last byte this transfer sends
  std::uint64_t m_start;  // the first byte this transfer sends
  const Options& m_options;
  OnceFaults& m_once;
  const std::atomic<bool>& m_stopping;
  std::string m_path;
  Clock::time_point m_started = Clock::now();
  std::uint64_t m_sent;
  std::optional<std::uint64_t> m_reset_at, m_stall_at;
  std::vector<char> m_buffer;
  std::string m_outcome;
};

// The file's validators: a strong ETag from its size and modification time, and
// its Last-Modified date.
std::string etag_of(const struct stat& info) {
  const timespec modified = vantel::platform::modification_time(info);
  return "\"" + std::to_string(info.st_size) + "-" + std::to_string(modified.tv_sec) + "." +
         std::to_string(modified.tv_nsec) + "\"";
}

std::string http_date(std::time_t when) {
  char text[64];
  std::tm parts{};
  gmtime_r(&when, &parts);
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

// The bytes asked for by "Range: bytes=N-" or "bytes=N-M" (the end is kept
// within the file); nullopt for anything else, which is not honoured.
struct ByteRange {
  std::uint64_t first, last;
};
std::optional<ByteRange> asked_range(const std::string& range, std::uint64_t size) {
  constexpr std::string_view kUnit = "bytes=";
  if (!range.starts_with(kUnit) || size == 0) return std::nullopt;
  std::string_view spec = std::string_view(range).substr(kUnit.size());
  if (spec.find(',') != std::string_view::npos) return std::nullopt;
  ByteRange asked{0, size - 1};
  auto [dash, ec] = std::from_chars(spec.data(), spec.data() + spec.size(), asked.first);
  if (ec != std::errc{} || dash == spec.data() + spec.size() || *dash != '-') return std::nullopt;
  const std::string_view end(dash + 1, static_cast<std::size_t>(spec.data() + spec.size() - dash - 1));
  if (!end.empty()) {
    std::uint64_t last = 0;
    auto [stop, ec2] = std::from_chars(end.data(), end.data() + end.size(), last);
    if (ec2 != std::errc{} || stop != end.data() + end.size() || last < asked.first) return std::nullopt;
    asked.last = std::min(last, size - 1);
  }
  return asked;
}

}  // namespace

void add_package_host(httplib::Server& server, const Options& options, const std::atomic<bool>& stopping) {
  auto once = std::make_shared<OnceFaults>();
  server.Get(
      R"(/packages/(.*))", [&options, &stopping, once](const httplib::Request& request, httplib::Response& response) {
        // Range and If-Range are answered here; httplib would apply the range to
        // any reply, a 200 that ignores it included.
        const_cast<httplib::Request&>(request).ranges.clear();
        const std::string name = request.matches[1];
        int fd = -1;
        struct stat info {};
        if (name == options.package_name && !options.package_path.empty()) {
          fd = ::open(options.package_path.c_str(), O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0 || ::fstat(fd, &info) != 0) {
          if (fd >= 0) ::close(fd);
          response.status = 404;
          response.set_content("no such package\n", "text/plain");
          say("GET " + request.path + " -> 404");
          return;
        }
        auto size = static_cast<std::uint64_t>(info.st_size);
        const std::string etag = etag_of(info);
        const std::string modified = http_date(vantel::platform::modification_time(info).tv_sec);
        response.set_header("ETag", etag);
        response.set_header("Last-Modified", modified);
        response.set_header("Accept-Ranges", "bytes");

        std::optional<ByteRange> range;
        std::string asked;
        bool past_end = false;
        if (request.has_header("Range") && !options.no_length) {
          asked = request.get_header_value("Range");
          const std::string if_range = request.get_header_value("If-Range");
          // A range of another version of the file would corrupt the client's copy.
          if (if_range.empty() || if_range == etag || if_range == modified) {
            const auto unbounded = asked_range(asked, UINT64_MAX);
            past_end = unbounded && unbounded->first >= size;
            if (!past_end) range = asked_range(asked, size);
          }
        }
        if (past_end) {
          ::close(fd);
          response.status = 416;
          response.set_header("Content-Range", "bytes */" + std::to_string(size));
          say("GET " + request.path + " (" + asked + ") -> 416");
          return;
        }
        const std::uint64_t from = range ? range->first : 0;
        const std::uint64_t to = range ? range->last + 1 : size;  // one past the last byte sent
        auto transfer = std::make_shared<Transfer>(fd, size, from, to, options, *once, stopping, request.path);
        if (options.no_length) {
          response.status = 200;
          say("GET " + request.path + " -> 200, " + std::to_string(size) + " bytes in chunks, no Content-Length");
          response.set_chunked_content_provider(
              "application/octet-stream",
              [transfer](std::size_t offset, httplib::DataSink& sink) {
                bool at_end = false;
                if (!transfer->send_slice(offset, sink, at_end)) return false;
                if (at_end) sink.done();
                return true;
              },
              [transfer](bool success) { transfer->finish(success); });
          return;
        }
        if (range) {
          const std::string content_range =
              "bytes " + std::to_string(from) + "-" + std::to_string(to - 1) + "/" + std::to_string(size);
          response.status = 206;
          response.set_header("Content-Range", content_range);
          say("GET " + request.path + " (" + asked + ") -> 206, " + content_range);
        } else {
          response.status = 200;
          say("GET " + request.path + (asked.empty() ? "" : " (" + asked + ", not honoured)") +
              " -> 200, Content-Length " + std::to_string(size));
        }
        response.set_content_provider(
            to - from, "application/octet-stream",
            [transfer, from](std::size_t offset, std::size_t, httplib::DataSink& sink) {
              bool at_end = false;
              return transfer->send_slice(from + offset, sink, at_end);
            },
            [transfer](bool success) { transfer->finish(success); });
      });
}

}  // namespace vantel::standin
