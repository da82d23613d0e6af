// Download benchmark helper.
//   download_bench serve            serves /package-<bytes>.dmg on 127.0.0.1 and answers
//                                   POST /mp/collect with 204; prints the port.
//                                   /break-<percent>/<run>/package-<bytes>.dmg breaks the
//                                   first transfer of each <run> at <percent> %; Range is
//                                   served (by httplib) on every request, with a strong
//                                   ETag; /break-<percent>-bare/... is the same without any
//                                   validator
//   download_bench fetch <url> [<ca file>]
//                                   download_package into $TMPDIR (trusting only the CA in
//                                   <ca file> when given); prints seconds, bytes and peak RSS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/resource.h>

#include "install/download/package_download.hpp"
#include "tracking/state_dir.hpp"

namespace {

int serve() {
  static const std::string block(1 << 20, 'v');
  httplib::Server server;
  server.Get(R"(/package-(\d+)\.dmg)", [](const httplib::Request& req, httplib::Response& res) {
    const std::size_t size = std::stoull(req.matches[1]);
    res.set_content_provider(size, "application/octet-stream",
                             [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               const std::size_t start = offset % block.size();
                               return sink.write(block.data() + start, std::min(length, block.size() - start));
                             });
  });
  static std::mutex broken_mutex;
  static std::set<std::string> broken_runs;
  server.Get(R"(/break-(\d+)(-bare)?/([^/]+)/package-(\d+)\.dmg)",
             [](const httplib::Request& req, httplib::Response& res) {
               const std::size_t size = std::stoull(req.matches[4]);
               // The bytes never change, so one strong validator per size holds; without
               // one a resume is not allowed and the client must start again.
               if (req.matches[2].length() == 0) res.set_header("ETag", "\"bench-" + std::to_string(size) + "\"");
               bool break_this = false;
               {
                 std::lock_guard lock(broken_mutex);
                 break_this = broken_runs.insert(req.matches[3]).second;
               }
               const std::size_t at = break_this ? size / 100 * std::stoull(req.matches[1]) : size;
               // No status set: httplib answers a Range with 206 and the asked bytes.
               res.set_content_provider(size, "application/octet-stream",
                                        [at](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          if (offset >= at) return false;  // the connection breaks here
                                          const std::size_t start = offset % block.size();
                                          const std::size_t n = std::min({length, block.size() - start, at - offset});
                                          return sink.write(block.data() + start, n);
                                        });
             });
  // A healthy collector: the tracking benchmark posts here, ours and curl's alike.
  server.Post("/mp/collect", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  // One connection may carry a whole queue flush.
  server.set_keep_alive_max_count(1 << 20);
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::printf("%d\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}

int fetch(const std::string& url, const std::string& ca_file) {
  vantel::platform::HttpClient client(vantel::platform::HttpClientOptions{.ca_file = ca_file});
  vantel::install::InstallState state;
  // The benchmark has no page: the progress events are only counted.
  int events = 0;
  state.set_listener({.progress = [&events](double) -> vantel::Result<void> {
    ++events;
    return {};
  }});
  const auto start = std::chrono::steady_clock::now();
  auto saved =
      vantel::install::download_package(client, url, state, vantel::install::NetworkLimits{},
                                        *vantel::platform::real_clock(), vantel::tracking::installer_state_dir());
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!saved) {
    std::fprintf(stderr, "download failed: %s\n", saved.error().text.c_str());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "seconds=%.3f bytes=%ju events=%d peak_rss_kib=%ld\n", elapsed.count(),
               static_cast<std::uintmax_t>(std::filesystem::file_size(*saved)), events, usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 2) return serve();
  if (mode == "fetch" && (argc == 3 || argc == 4)) return fetch(argv[2], argc == 4 ? argv[3] : "");
  std::fprintf(stderr, "usage: download_bench serve | download_bench fetch <url> [<ca file>]\n");
  return 2;
}
