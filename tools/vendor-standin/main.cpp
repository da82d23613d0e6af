// Local stand-in for the vendor's version endpoint, package host and analytics
// collector, for ./dev run, end-to-end tests and benchmarks. Loopback only.
#include <csignal>
#include <cstdlib>
#include <httplib.h>
#include <iostream>
#include <thread>

#include "collector.hpp"
#include "console.hpp"
#include "package_host.hpp"
#include "standin_options.hpp"
#include "version_endpoint.hpp"

namespace {

constexpr const char* kHost = "127.0.0.1";

}  // namespace

int main(int argc, char** argv) {
  using namespace vantel::standin;
  auto options = parse_options(argc, argv, std::getenv("VANTEL_API_SECRET"));
  if (!options) {
    std::cerr << "vendor_standin: " << options.error() << "\n" << usage();
    return 2;
  }
  if (options->help) {
    std::cout << usage();
    return 0;
  }
  if (options->check_only) return 0;
  auto collector = Collector::create(*options);
  if (!collector) {
    std::cerr << "vendor_standin: " << collector.error() << "\n";
    return 1;
  }

  // Signals are taken by one thread that stops the server; every other thread,
  // including the server's pool, inherits the blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  int port = options->port;
  if (port == 0) {
    port = server.bind_to_any_port(kHost);
    if (port < 0) port = 0;
  } else if (!server.bind_to_port(kHost, port)) {
    port = 0;
  }
  if (port == 0) {
    std::cerr << "vendor_standin: cannot listen on " << kHost << ":" << options->port << "\n";
    return 1;
  }

  std::atomic<bool> stopping = false;
  add_version_endpoint(server, *options, port);
  add_package_host(server, *options, stopping);
  (*collector)->add_to(server);
  server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/mp/collect") return;  // the collector prints its own line
    // The path only: a query may carry the API secret.
    say(request.method + " " + request.path + " -> " + std::to_string(response.status));
  });

  std::thread signal_waiter([&] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    stopping = true;
    server.stop();
  });

  say(std::string("vendor-standin listening on http://") + kHost + ":" + std::to_string(port));
  bool listened = server.listen_after_bind();
  if (!stopping) {
    // The server ended by itself; wake the waiter so that it can be joined.
    pthread_kill(signal_waiter.native_handle(), SIGTERM);
  }
  signal_waiter.join();
  say("vendor-standin stopped");
  return listened || stopping ? 0 : 1;
}
