/*
 * Starts an Xvfb child and learns its display number through a pipe that the child inherits as
 * descriptor 3. The constructor blocks until that number arrives or startup fails; a failure
 * leaves the display empty and a reason in m_error instead of throwing. The destructor terminates
 * and reaps the child.
 */
#include "window_support/xvfb_server.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantel::test {

namespace {

constexpr int kStartGuardMs = 60'000;  // hang guard only

}  // namespace

XvfbServer::XvfbServer() {
  int fds[2];
  if (pipe(fds) != 0) {
    m_error = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // setpriv ends the server with the test even when the test dies abruptly.
  const char* argv[] = {"setpriv",   "--pdeathsig", "TERM",    "Xvfb", "-displayfd",   "3",
                        "-nolisten", "tcp",         "-screen", "0",    "1280x1024x24", nullptr};
  int spawned = posix_spawnp(&m_pid, "setpriv", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go, or read() below would not see end-of-file when the
  // child exits early.
  close(fds[1]);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (spawned != 0) {
    m_pid = -1;
    m_error = std::string("cannot start Xvfb: ") + std::strerror(spawned);
    close(fds[0]);
    return;
  }
  // Xvfb writes the display number and a line feed once it accepts clients.
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && poll(&wait, 1, kStartGuardMs) > 0) {
    char chunk[16];
    ssize_t got = read(fds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    number.append(chunk, static_cast<size_t>(got));
  }
  close(fds[0]);
  auto end = number.find('\n');
  // For "99\n", end is 2 and the display becomes ":99". On failure m_pid stays set, so the
  // destructor still reaps the child.
  if (end == std::string::npos || end == 0) {
    m_error = "Xvfb did not report a display";
    return;
  }
  m_display = ":" + number.substr(0, end);
}

XvfbServer::~XvfbServer() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace vantel::test
