/*
 * Runs an httplib server on a background thread for the lifetime of one object. Plain HTTP and
 * self-signed HTTPS both end in the same private constructor, which registers the routes, binds a
 * port and only then starts the accept loop. The destructor reverses this: it stops the loop,
 * joins the thread and removes the certificate directory if there is one.
 */
#include "support/loopback_http_server.hpp"

#include <cstdlib>
#include <stdexcept>

#include "support/scratch_dir.hpp"

namespace vantel::test {

LoopbackHttpServer::LoopbackHttpServer(const Routes& routes)
    : LoopbackHttpServer(std::make_unique<httplib::Server>(), routes, "http", {}) {}

LoopbackHttpServer::LoopbackHttpServer(std::unique_ptr<httplib::Server> server, const Routes& routes,
                                       std::string scheme, std::filesystem::path cert_dir)
    : m_server(std::move(server)), m_scheme(std::move(scheme)), m_cert_dir(std::move(cert_dir)) {
  // For HTTPS this is also where a certificate or key that could not be loaded shows up.
  if (!m_server->is_valid()) throw std::runtime_error("loopback server could not be set up");
  // An empty function is accepted and leaves the server without routes.
  if (routes) routes(*m_server);
  // The socket listens once bound, so requests queue until the loop runs.
  m_port = m_server->bind_to_any_port("127.0.0.1");
  if (m_port <= 0) throw std::runtime_error("loopback server could not bind");
  // The thread uses the server through a raw pointer, which stays valid because the destructor
  // joins before m_server is destroyed.
  m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
}

std::unique_ptr<LoopbackHttpServer> LoopbackHttpServer::self_signed_https(const Routes& routes) {
  const std::filesystem::path dir = make_scratch_directory("vantel-tls");
  const std::string cert = (dir / "cert.pem").string();
  const std::string key = (dir / "key.pem").string();
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    // No object owns the directory yet, so it has to be removed by hand before throwing.
    std::filesystem::remove_all(dir);
    throw std::runtime_error("openssl could not make a certificate");
  }
  auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  return std::unique_ptr<LoopbackHttpServer>(new LoopbackHttpServer(std::move(server), routes, "https", dir));
}

LoopbackHttpServer::~LoopbackHttpServer() {
  m_server->stop();
  if (m_thread.joinable()) m_thread.join();
  if (!m_cert_dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_cert_dir, ignored);
  }
}

std::string LoopbackHttpServer::url(std::string_view path) const {
  return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

}  // namespace vantel::test
