#pragma once
#include <filesystem>
#include <functional>
#include <httplib.h>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace vantel::test {

// An httplib server on 127.0.0.1, port chosen by the OS, serving on its own
// thread from construction until destruction. Routes are set up by the
// function given to the constructor, before the first request can arrive.
class LoopbackHttpServer {
 public:
  using Routes = std::function<void(httplib::Server&)>;

  explicit LoopbackHttpServer(const Routes& routes);
  // HTTPS with a fresh self-signed certificate for 127.0.0.1 (made with the
  // openssl command), which a verifying client must refuse.
  static std::unique_ptr<LoopbackHttpServer> self_signed_https(const Routes& routes);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return m_port; }
  // "http://127.0.0.1:<port>" (or https) followed by `path`.
  std::string url(std::string_view path = "") const;

 private:
  LoopbackHttpServer(std::unique_ptr<httplib::Server> server, const Routes& routes, std::string scheme,
                     std::filesystem::path cert_dir);
  std::unique_ptr<httplib::Server> m_server;
  std::string m_scheme;
  std::filesystem::path m_cert_dir;
  int m_port = 0;
  std::thread m_thread;
};

}  // namespace vantel::test
