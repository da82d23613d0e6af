#include "support/nginx_server.hpp"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/files.hpp"
#include "support/loopback_socket.hpp"

namespace vantel::test {
namespace {

using namespace std::chrono_literals;

bool accepts_connections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

std::string configuration(const NginxServer::Options& options, const std::filesystem::path& dir, int port) {
  const std::string d = dir.string();
  const bool tls = !options.certificate.empty();
  std::string conf;
  conf += "daemon off;\nmaster_process on;\nworker_processes 1;\n";
  // As root, workers would otherwise run as nobody, who may not read the build tree.
  if (::geteuid() == 0) conf += "user root;\n";
  conf += "pid " + d + "/nginx.pid;\nerror_log " + d + "/error.log info;\n";
  conf += "events { worker_connections 64; }\nhttp {\n";
  conf += "  access_log " + d + "/access.log;\n";
  for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    conf += std::string("  ") + kind + "_temp_path " + d + "/temp/" + kind + ";\n";
  conf += "  default_type application/octet-stream;\n  server {\n";
  conf += "    listen 127.0.0.1:" + std::to_string(port) + (tls ? " ssl" : "") + ";\n";
  if (tls) {
    conf += "    ssl_certificate " + options.certificate.string() + ";\n";
    conf += "    ssl_certificate_key " + options.key.string() + ";\n";
  }
  conf += "    root " + options.root.string() + ";\n";
  conf += "    " + options.server_directives + "\n  }\n}\n";
  return conf;
}

}  // namespace

Result<std::unique_ptr<NginxServer>> NginxServer::start(Options options) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::path(VANTEL_BINARY_DIR) / "test-peers";
  std::filesystem::create_directories(base, error);
  std::string pattern = (base / "nginx-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return fail("no directory for nginx under " + base.string());
  std::unique_ptr<NginxServer> server(new NginxServer(std::move(options), pattern));
  std::filesystem::create_directories(server->m_dir / "temp", error);
  if (server->m_options.port != 0) {
    server->m_port = server->m_options.port;
    if (auto launched = server->launch(); launched) return server;
    return fail("nginx did not start: " + server->error_log());
  }
  // A port another test takes between our look and nginx's bind: try another.
  for (int tries = 0; tries < 5; ++tries) {
    const int probe = bind_loopback(false, server->m_port);
    ::close(probe);
    if (auto launched = server->launch(); launched) return server;
  }
  return fail("nginx did not start: " + server->error_log());
}

Result<void> NginxServer::launch() {
  {
    std::ofstream conf(m_dir / "nginx.conf", std::ios::trunc);
    conf << configuration(m_options, m_dir, m_port);
  }
  std::vector<std::string> argv = m_options.launcher;
  argv.insert(argv.end(), {"/usr/sbin/nginx", "-p", m_dir.string(), "-e", (m_dir / "error.log").string(), "-c",
                           (m_dir / "nginx.conf").string()});
  std::error_code ignored;
  std::filesystem::remove(m_dir / "error.log", ignored);
  const bool elsewhere = !m_options.launcher.empty();
  auto ready = [&] {
    // A worker starts once every listening socket is bound.
    return elsewhere ? read_file(m_dir / "error.log").find("start worker process ") != std::string::npos
                     : accepts_connections(m_port);
  };
  auto process =
      ChildProcess::start({.argv = std::move(argv), .stdout_file = m_dir / "nginx.out", .own_process_group = true});
  if (!process) return fail(process.error());
  // Bounded: a loaded machine may take a while; nginx that exits has failed.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!ready()) {
    if (!(*process)->running() || std::chrono::steady_clock::now() >= deadline) return fail("nginx did not listen");
    std::this_thread::sleep_for(10ms);
  }
  m_process = std::move(*process);
  return {};
}

void NginxServer::stop() {
  if (!m_process) return;
  ::kill(m_process->pid(), SIGTERM);
  (void)m_process->wait_exit(60s);
  m_process.reset();  // kills the group if it still ran
}

Result<void> NginxServer::restart() {
  stop();
  return launch();
}

NginxServer::~NginxServer() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(m_dir, ignored);
}

std::string NginxServer::url(std::string_view path) const {
  return std::string(m_options.certificate.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(m_port) +
         std::string(path);
}

std::string NginxServer::error_log() const { return read_file(m_dir / "error.log"); }

}  // namespace vantel::test
