#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"
#include "support/child_process.hpp"

namespace vantel::test {

// Debian's nginx on 127.0.0.1, on a port picked free at start, with its own
// configuration, pid file, logs and temporary files in a fresh directory under
// the build tree. Runs in the foreground as a child of the test; gone with
// the object.
class NginxServer {
 public:
  struct Options {
    std::filesystem::path root;     // the files served
    std::string server_directives;  // added inside the server block ("max_ranges 0;")
    // When set, TLS with this certificate chain and key.
    std::filesystem::path certificate;
    std::filesystem::path key;
    // Put before nginx's own command line, e.g. nsenter into another network
    // namespace; then readiness is read from the log, not by connecting.
    std::vector<std::string> launcher;
    int port = 0;  // 0: one picked free here
  };

  static Result<std::unique_ptr<NginxServer>> start(Options options);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Fast shutdown (SIGTERM): open connections are cut off. Waits for the end.
  void stop();
  // Starts again on the same port, with the same configuration.
  Result<void> restart();
  bool running() const { return m_process != nullptr; }

  int port() const { return m_port; }
  // "http://127.0.0.1:<port>" (or https) followed by `path`.
  std::string url(std::string_view path = "") const;
  const std::filesystem::path& directory() const { return m_dir; }
  std::string error_log() const;

 private:
  NginxServer(Options options, std::filesystem::path dir) : m_options(std::move(options)), m_dir(std::move(dir)) {}
  Result<void> launch();
  Options m_options;
  std::filesystem::path m_dir;
  int m_port = 0;
  std::unique_ptr<ChildProcess> m_process;
};

}  // namespace vantel::test
