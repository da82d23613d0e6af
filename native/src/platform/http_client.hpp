#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.hpp"

namespace vantel::platform {

// Where a request failed: before a response head arrived, while reading the
// body, or because a sink callback asked to stop (description = its text).
// `cause` says what went wrong, so callers can tell a passing network fault
// from one that will not mend by itself.
struct HttpError {
  enum class Stage { Request, Body, Aborted };
  enum class Cause {
    Refused,         // the host answered the connect with a refusal
    Unreachable,     // no route to the host or its network
    Unresolved,      // the host name could not be resolved
    ConnectTimeout,  // the connect limit passed
    TotalTimeout,    // the overall limit passed
    Stalled,         // no byte arrived within the stall limit
    Broken,          // the connection was reset or closed part-way
    Tls,             // the peer's certificate or the TLS handshake failed
    BadAddress,      // the address cannot be parsed
    Other,
  };
  Stage stage;
  std::string description;  // from libcurl; never contains a URL's query string
  Cause cause = Cause::Other;
};
template <class T>
using HttpResult = std::expected<T, HttpError>;

// Zero means no limit. `stall` ends a request once no byte (head or body) has
// arrived for that long.
struct HttpTimeouts {
  std::chrono::milliseconds connect{0};
  std::chrono::milliseconds total{0};
  std::chrono::milliseconds stall{0};
};

// The head of the final response.
struct ResponseHead {
  int status = 0;
  std::optional<std::uint64_t> declared_length;              // nullopt when the response declares none
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed

  // The first header of this name (ASCII case ignored).
  std::optional<std::string_view> header(std::string_view name) const;
};

// Settings of a client that differ from the system's; tests only.
struct HttpClientOptions {
  // A PEM file of the only roots trusted, in place of the system's.
  std::string ca_file;
};

// One libcurl easy handle, reused for every request of its owner (connection
// reuse). TLS peers are always verified; redirects are followed up to a limit.
// Each request carries its own time limits. Not thread-safe: one thread at a time.
class HttpClient {
 public:
  HttpClient();
  explicit HttpClient(HttpClientOptions options);
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;

  struct TextResponse {
    int status = 0;
    std::string content_type;
    std::string text;                        // body decoded by platform::decode_text
    std::optional<std::string> retry_after;  // the Retry-After header, when sent
  };
  // GET with extra request headers ("Name: value"); the whole body as text.
  // A body longer than `max_body_bytes` (when not 0) stops the transfer with
  // the error "the reply is larger than <n> bytes" (stage Aborted).
  HttpResult<TextResponse> get_text(const std::string& url, const HttpTimeouts& limits,
                                    const std::vector<std::string>& headers = {}, std::size_t max_body_bytes = 0);

  struct StreamSink {
    // Once, after the response head. An error stops the transfer.
    std::function<Result<void>(const ResponseHead& head)> on_head;
    // Each body chunk as it arrives. An error stops the transfer.
    std::function<Result<void>(std::string_view chunk)> on_chunk;
    // Every `tick` (at the least) while the transfer lasts, data or not, on
    // the calling thread; unset: never. An error stops the transfer.
    std::function<Result<void>()> on_tick;
    std::chrono::milliseconds tick{0};
  };
  // Streamed GET with extra request headers: the body is never held whole in memory.
  HttpResult<void> get_stream(const std::string& url, const HttpTimeouts& limits, const StreamSink& sink,
                              const std::vector<std::string>& headers = {});

  // POST of a JSON body with Content-Type: application/json; the status code.
  // The response body is not read.
  HttpResult<int> post_json(const std::string& url, const HttpTimeouts& limits, const std::string& body);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// "204 No Content" for 204: the code, a space and the standard reason phrase.
std::string status_line(int status);

// The wait a Retry-After value asks for: delay seconds, or an HTTP date
// measured from `now`; nullopt when it is neither.
std::optional<std::chrono::seconds> retry_after_delay(std::string_view value, std::time_t now);

}  // namespace vantel::platform
