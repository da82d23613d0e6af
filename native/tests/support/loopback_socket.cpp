/*
 * Makes loopback TCP sockets and the URLs that point to them. Binding to port 0 lets the kernel
 * pick a free port, and getsockname then reads the chosen number back. The returned descriptor
 * belongs to the caller, who has to close it.
 */
#include "support/loopback_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vantel::test {

int bind_loopback(bool listening, int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // The checks stop at the first failure, so listen runs only on a bound socket.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || (listening && ::listen(fd, 64) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("binding a loopback socket failed");
  }
  port = ntohs(address.sin_port);
  return fd;
}

std::string loopback_endpoint(int port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace vantel::test
