#include "package_host.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "console.hpp"

namespace vantel::standin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kSliceLimit = 64 * 1024;
constexpr auto kPauseStep = std::chrono::milliseconds(50);

// One transfer: the open file and how far it got. Lives until the server releases
// the content provider.
class Transfer {
 public:
  Transfer(int fd, std::uint64_t size, const Options& options, const std::atomic<bool>& stopping, std::string path)
      : m_fd(fd), m_size(size), m_options(options), m_stopping(stopping), m_path(std::move(path)) {}
  ~Transfer() { ::close(m_fd); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sends the next slice from `offset`; false closes the connection. Sets `at_end`
  // when the whole file has gone.
  bool send_slice(std::size_t offset, httplib::DataSink& sink, bool& at_end) {
    at_end = offset >= m_size;
    if (at_end) return true;
    if (m_options.reset_after && offset >= *m_options.reset_after) {
      m_outcome = "connection closed after " + std::to_string(offset) + " bytes (--reset-after)";
      return false;
    }
    std::size_t slice = std::min<std::uint64_t>(kSliceLimit, m_size - offset);
    if (m_options.reset_after) slice = std::min<std::uint64_t>(slice, *m_options.reset_after - offset);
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
      m_outcome = "sent " + std::to_string(m_sent) + " of " + std::to_string(m_size) + " bytes";
    }
    if (m_outcome.empty()) m_outcome = "ended after " + std::to_string(m_sent) + " bytes";
    say("  " + m_path + ": " + m_outcome);
  }

 private:
  // Waits until the byte at `offset` is due at the chosen speed, in short steps
  // so that a departed client or a stopping server ends the wait.
  bool pace(std::size_t offset, httplib::DataSink& sink) {
    auto due = m_started + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(static_cast<double>(offset) /
                                                             static_cast<double>(m_options.speed)));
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
  std::uint64_t m_size;
  const Options& m_options;
  const std::atomic<bool>& m_stopping;
  std::string m_path;
  Clock::time_point m_started = Clock::now();
  std::uint64_t m_sent = 0;
  std::vector<char> m_buffer;
  std::string m_outcome;
};

}  // namespace

void add_package_host(httplib::Server& server, const Options& options, const std::atomic<bool>& stopping) {
  server.Get(R"(/packages/(.*))", [&options, &stopping](const httplib::Request& request, httplib::Response& response) {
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
    auto transfer = std::make_shared<Transfer>(fd, size, options, stopping, request.path);
    response.status = 200;
    if (options.no_length) {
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
    } else {
      say("GET " + request.path + " -> 200, Content-Length " + std::to_string(size));
      response.set_content_provider(
          size, "application/octet-stream",
          [transfer](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            bool at_end = false;
            return transfer->send_slice(offset, sink, at_end);
          },
          [transfer](bool success) { transfer->finish(success); });
    }
  });
}

}  // namespace vantel::standin
