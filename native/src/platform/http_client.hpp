#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace vantel::platform {

// Where a request failed: before a response head arrived, while reading the
// body, or because a sink callback asked to stop (description = its text).
struct HttpError {
  enum class Stage { Request, Body, Aborted };
  Stage stage;
  std::string description;  // from libcurl; never contains a URL's query string
};
template <class T>
using HttpResult = std::expected<T, HttpError>;

// Zero means no limit.
struct HttpTimeouts {
  std::chrono::milliseconds connect{0};
  std::chrono::milliseconds total{0};
};

// One libcurl easy handle, reused for every request of its owner (connection
// reuse). TLS peers are always verified; redirects are followed up to a limit.
// Not thread-safe: one thread at a time.
class HttpClient {
 public:
  explicit HttpClient(HttpTimeouts timeouts = {});
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;

  struct TextResponse {
    int status = 0;
    std::string content_type;
    std::string text;  // body decoded by platform::decode_text
  };
  // GET with extra request headers ("Name: value"); the whole body as text.
  // A body longer than `max_body_bytes` (when not 0) stops the transfer with
  // the error "the reply is larger than <n> bytes" (stage Aborted).
  HttpResult<TextResponse> get_text(const std::string& url, const std::vector<std::string>& headers = {},
                                    std::size_t max_body_bytes = 0);

  struct StreamSink {
    // Once, after the response head: the status and the declared body length
    // (nullopt when the response declares none). An error stops the transfer.
    std::function<Result<void>(int status, std::optional<std::uint64_t> declared_length)> on_head;
    // Each body chunk as it arrives. An error stops the transfer.
    std::function<Result<void>(std::string_view chunk)> on_chunk;
  };
  // Streamed GET: the body is never held whole in memory.
  HttpResult<void> get_stream(const std::string& url, const StreamSink& sink);

  // POST of a JSON body with Content-Type: application/json; the status code.
  // The response body is not read.
  HttpResult<int> post_json(const std::string& url, const std::string& body);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// "204 No Content" for 204: the code, a space and the standard reason phrase.
std::string status_line(int status);

}  // namespace vantel::platform
