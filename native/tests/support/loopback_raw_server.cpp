// Linux only: Linux socket flags.
#include "support/loopback_raw_server.hpp"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback_socket.hpp"

namespace vantel::test {
namespace {
// Longest single wait in poll: it bounds how late an idle serve() notices m_stop, and it is the
// step in which wait_readable counts time.
constexpr int kPollMs = 50;
constexpr int kHeadGuardMs = 30'000;

// Waits until `fd` is readable (true) or the wait failed or `guard_ms` passed
// (false), counting the time in `waited`.
bool wait_readable(int fd, int& waited, int guard_ms) {
  // Only polls that time out add to `waited`, so the guard limits silence and not elapsed time: 30
  // 000 ms in steps of 50 ms is 600 empty polls. The caller keeps `waited`, so the silence adds up
  // over several calls.
  while (waited < guard_ms) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollMs);
    // A hangup or socket error counts as readable too; the recv that follows reports it.
    if (ready > 0) return true;
    if (ready == 0)
      waited += kPollMs;
    else if (errno != EINTR)
      return false;
  }
  return false;
}

}  // namespace

std::string RawConnection::read_request_head() {
  std::string head;
  char buffer[4096];
  for (int waited = 0; head.find("\r\n\r\n") == std::string::npos;) {
    if (!wait_readable(m_fd, waited, kHeadGuardMs)) break;
    const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
    // A peer that closes in the middle of the head yields an empty string, not the part received.
    if (got <= 0) return {};
    head.append(buffer, static_cast<size_t>(got));
  }
  const size_t end = head.find("\r\n\r\n");
  // Body bytes that arrived in the same recv are cut off and lost to the caller. For "GET /
  // HTTP/1.1" and a blank line, `end` is 14 and 18 characters are returned.
  return end == std::string::npos ? std::string() : head.substr(0, end + 4);
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could kill the test
    // process.
    const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void RawConnection::hold_until_peer_leaves() {
  char buffer[4096];
  for (int waited = 0; wait_readable(m_fd, waited, kHeadGuardMs * 2);) {
    if (::recv(m_fd, buffer, sizeof buffer, 0) <= 0) return;
  }
}

void RawConnection::reset() {
  // Lingering for 0 seconds makes close() send a reset. Nothing is sent here: serve() closes the
  // descriptor after the handler returns, and m_reset makes it skip the shutdown that would send
  // an orderly end first.
  linger hard{1, 0};
  ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  m_reset = true;
}

LoopbackRawServer::LoopbackRawServer(Handler handler) : m_handler(std::move(handler)) {
  m_listen_fd = bind_loopback(true, m_port);
  m_thread = std::thread([this] { serve(); });
}

LoopbackRawServer::~LoopbackRawServer() {
  // The thread polls m_listen_fd, so it must have ended before the descriptor is closed. A handler
  // still running is waited for.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  ::close(m_listen_fd);
}

std::string LoopbackRawServer::url(std::string_view path) const {
  return loopback_endpoint(m_port) + std::string(path);
}

void LoopbackRawServer::serve() {
  while (!m_stop) {
    pollfd p{m_listen_fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    const int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted before the handler runs, so connections() includes the one being served.
    ++m_connections;
    RawConnection connection(fd);
    try {
      m_handler(connection);
    } catch (...) {
      connection.reset();  // a broken handler must not leave the client waiting
    }
    if (!connection.m_reset) ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }
}

}  // namespace vantel::test
