#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace vantel::test {

// One accepted connection of LoopbackRawServer, for replies that a
// well-behaved server library will not produce.
class RawConnection {
 public:
  explicit RawConnection(int fd) : m_fd(fd) {}
  // The request head up to and including the blank line; empty when the peer
  // closes or nothing arrives within the hang guard.
  std::string read_request_head();
  // Sends all bytes; false when the peer has gone.
  bool send(std::string_view bytes);
  // Ends the connection with a TCP reset instead of an orderly close.
  void reset();
  // Sends nothing more and returns once the peer has closed the connection
  // (or after the hang guard): a server that stalls.
  void hold_until_peer_leaves();
  // The socket, for a handler that relays it elsewhere.
  int fd() const { return m_fd; }

 private:
  friend class LoopbackRawServer;
  int m_fd;
  bool m_reset = false;
};

// A TCP server on 127.0.0.1 (port chosen by the OS) that hands each accepted
// connection, one after another, to `handler` on its own thread, then closes
// it. Runs from construction until destruction.
class LoopbackRawServer {
 public:
  using Handler = std::function<void(RawConnection&)>;
  explicit LoopbackRawServer(Handler handler);
  ~LoopbackRawServer();
  LoopbackRawServer(const LoopbackRawServer&) = delete;
  LoopbackRawServer& operator=(const LoopbackRawServer&) = delete;

  int port() const { return m_port; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "") const;
  int connections() const { return m_connections.load(); }

 private:
  void serve();
  Handler m_handler;
  int m_listen_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::thread m_thread;
};

}  // namespace vantel::test
