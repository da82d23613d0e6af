#include "platform/termination_signals.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "platform/tasks.hpp"

namespace vantel::platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the self-pipe; set once before any handler is installed.
volatile sig_atomic_t g_pipe_write = -1;

extern "C" void on_termination_signal(int signal) {
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; losing this byte loses nothing.
  (void)!::write(g_pipe_write, &number, 1);
  errno = saved;
}

}  // namespace

Result<void> watch_termination_signals(std::function<void(int signal)> on_signal) {
  int fds[2];
  if (::pipe(fds) != 0) return fail(last_os_error_text());
  for (int fd : fds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  g_pipe_write = fds[1];

  const int read_end = fds[0];
  spawn_detached([read_end, on_signal = std::move(on_signal)] {
    for (;;) {
      unsigned char number = 0;
      const ssize_t got = ::read(read_end, &number, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      on_signal(number);
    }
  });

  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) {
    if (::sigaction(signal, &action, nullptr) != 0) return fail(last_os_error_text());
  }
  return {};
}

}  // namespace vantel::platform
