/*
 * Registers the route that tells a client where to download the package, or plays the failure the
 * options ask for. The address is built once at registration, while each request takes a number
 * from a shared counter to decide whether it is among the first lookups that must fail.
 */
#include "version_endpoint.hpp"

#include <atomic>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "console.hpp"

namespace vantel::standin {
namespace {

constexpr const char* kErrorPage =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head><title>500 Internal Server Error</title></head>\n"
    "<body><h1>Internal Server Error</h1><p>The version service is unavailable.</p></body>\n"
    "</html>\n";

// Only what a URL cannot carry as it is; the name stays readable otherwise.
std::string escape_path_segment(const std::string& name) {
  std::string out;
  // Unsigned, so that bytes from 0x80 up format as two digits and fit the buffer: "é" in UTF-8
  // becomes "%C3%A9". Escaping '%' itself lets a name that contains "%20" survive decoding.
  for (unsigned char c : name) {
    if (c <= 0x20 || c >= 0x7f || c == '%' || c == '#' || c == '?' || c == '"' || c == '/') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

void add_version_endpoint(httplib::Server& server, const Options& options, int port) {
  std::string address =
      "http://127.0.0.1:" + std::to_string(port) + "/packages/" + escape_path_segment(options.package_name);
  // Handlers may run on several threads, hence the atomic; the shared pointer keeps the handler
  // copyable, with its copies using one count.
  auto lookups = std::make_shared<std::atomic<int>>(0);
  server.Get("/api/new-version",
             [options, address, lookups](const httplib::Request& request, httplib::Response& response) {
               // With N = 2, lookups 1 and 2 fail and the third is answered as usual; 0 fails
               // none.
               const bool fail_this_one = ++*lookups <= options.version_fail_first;
               response.status = fail_this_one ? 500 : options.version_status;
               // An early failure outranks the custom body, which in turn outranks the error page
               // of --version-fail.
               if (options.version_body && !fail_this_one) {
                 response.set_content(*options.version_body, "application/json");
               } else if (options.version_fail || fail_this_one) {
                 response.set_content(kErrorPage, "text/html");
               } else {
                 nlohmann::ordered_json reply = {{"success", true}, {"data", address}};
                 response.set_content(reply.dump(), "application/json");
               }
               say("GET " + request.target + " -> " + std::to_string(response.status));
               // A mismatch is only logged; the reply is already set and stays as it is.
               if (request.get_param_value("version") != "0.0.1" || request.get_param_value("platform") != "darwin" ||
                   !request.has_param("campaignName")) {
                 say("  note: expected version=0.0.1, platform=darwin and a campaignName");
               }
             });
}

}  // namespace vantel::standin
