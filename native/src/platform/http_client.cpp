#include "platform/http_client.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <curl/curl.h>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/ascii_case.hpp"
#include "platform/system_network.hpp"
#include "platform/text_decode.hpp"
#include "platform/url_normalize.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::platform {
namespace {

// Ten redirects are followed; an eleventh fails the request.
constexpr long kMaxRedirects = 10;
constexpr long kReceiveBuffer = 100 * 1024;

// libcurl's global setup has to finish before a handle is made; call_once makes clients created at
// the same time on other threads wait for it.
void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
// Frees the whole list from its first node, so the pointer held must be the list's head.
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// Returns a view into the caller's text, so it lives no longer than that text. " close\r\n" gives
// "close"; text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// "15 s", or "500 ms" for a limit that is not whole seconds.
std::string limit_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

HttpError::Cause cause_of(CURLcode code) {
  using Cause = HttpError::Cause;
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return Cause::Refused;
    case CURLE_COULDNT_RESOLVE_HOST:
      return Cause::Unresolved;
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Cause::ProxyUnreachable;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_SSL_CONNECT_ERROR:  // a handshake cut short; a bad certificate has codes of its own
      return Cause::Broken;
    // Untrusted root, expired or not yet valid, wrong name: also what a
    // TLS-inspecting proxy with a root of its own looks like.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return Cause::Certificate;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return Cause::Tls;
    case CURLE_URL_MALFORMAT:
      return Cause::BadAddress;
    default:
      return Cause::Other;
  }
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Where a Location value leads from `current`: the absolute target without
// its credentials, query and fragment (they may carry a secret), and its scheme in lower
// case; nullopt when it cannot be parsed.
struct RedirectTarget {
  std::string shown;
  std::string scheme;
};
std::optional<RedirectTarget> redirect_target(const char* current, const std::string& location) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  constexpr unsigned kAnyScheme = CURLU_NON_SUPPORT_SCHEME;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, current, kAnyScheme) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), kAnyScheme) != CURLUE_OK)
    return std::nullopt;
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_QUERY, CURLUPART_FRAGMENT})
    curl_url_set(url.get(), part, nullptr, 0);
  char* text = nullptr;
  char* scheme = nullptr;
  RedirectTarget target;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, kAnyScheme) == CURLUE_OK && text) target.shown = text;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, kAnyScheme) == CURLUE_OK && scheme)
    target.scheme = ascii_lowered(scheme);
  curl_free(text);
  curl_free(scheme);
  if (target.shown.empty()) return std::nullopt;
  return target;
}

// Why a redirect from `current` to `location` may not be followed; nullopt
// when it may. An https request stays on https; an http one may move up.
std::optional<std::string> refused_redirect(const char* current, const std::string& location) {
  if (!current) current = "";
  const auto target = redirect_target(current, location);
  if (!target) return "拒绝重定向: 无法解析的地址 " + escape_controls(location.substr(0, location.find_first_of("?#")));
  const bool from_https = equals_ignoring_ascii_case(scheme_of(current), "https");
  if (target->scheme == "https" || (target->scheme == "http" && !from_https)) return std::nullopt;
  const std::string shown = escape_controls(target->shown);
  if (target->scheme == "http") return "拒绝重定向: https 请求不能重定向到 http 地址 " + shown;
  return "拒绝重定向: 只能重定向到 http 或 https 地址, 而不是 " + shown;
}

// One transfer's bookkeeping, shared with libcurl's callbacks through their
// user-data pointer. Lives on the stack of the request call.
struct Transfer {
  using Clock = std::chrono::steady_clock;

  CURL* handle = nullptr;
  const HttpClient::StreamSink* sink = nullptr;
  bool head_delivered = false;
  int head_status = 0;  // of the response head being read
  bool head_has_location = false;
  std::string location;  // of the response head being read
  std::optional<std::string> redirect_refusal;
  bool via_proxy = false;
  ResponseHead head;  // header lines of the response being read
  // Set when the sink refuses or a callback throws. libcurl then reports just a general write
  // error, so this text is the real reason.
  std::optional<std::string> abort_text;
  std::chrono::milliseconds stall_limit{0};
  // Starts when the transfer record is made, so the stall limit also covers connecting and waiting
  // for the first header line.
  Clock::time_point last_arrival = Clock::now();
  bool stalled = false;

  // Body bytes read but not yet handed to the sink: libcurl passes at most
  // 16 KiB per write callback, so one socket read of kReceiveBuffer arrives
  // as several pieces; the sink sees them as the one chunk they came in.
  std::string pending;

  void note_arrival() { last_arrival = Clock::now(); }

  // False when the sink refused the bytes (abort_text says why).
  bool deliver_pending() noexcept {
    if (pending.empty() || !sink->on_chunk) return true;
    try {
      auto accepted = sink->on_chunk(pending);
      pending.clear();
      if (accepted) return true;
      abort_text = std::move(accepted.error());
    } catch (...) {
      note_exception();
    }
    return false;
  }

  // Gives the head to the sink at most once; later calls return true at once. False means the sink
  // refused and `abort_text` holds its reason.
  bool deliver_head() {
    if (head_delivered) return true;
    // Set before the sink runs, so a head that is refused is not offered again.
    head_delivered = true;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // libcurl gives -1 when the length is unknown, and `declared_length` then stays unset.
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    head.status = static_cast<int>(status);
    if (length >= 0) head.declared_length = static_cast<std::uint64_t>(length);
    if (sink->on_head) {
      auto accepted = sink->on_head(head);
      if (!accepted) {
        abort_text = std::move(accepted.error());
        return false;
      }
    }
    return true;
  }

  // Call it only inside a catch block: the bare throw raises the current exception again to learn
  // its type.
  void note_exception() noexcept {
    try {
      throw;
    } catch (const std::exception& e) {
      abort_text = std::string("internal error: ") + e.what();
    } catch (...) {
      abort_text = "internal error";
    }
  }
};

// Header lines arrive one at a time. The head of the final response (not an
// interim 1xx, not a redirect that libcurl follows) is handed to the sink as
// soon as it is complete, so a body that breaks before its first byte still
// counts as a body failure.
size_t on_header(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  try {
    transfer->note_arrival();
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
      const size_t space = line.find(' ');
      transfer->head_status = 0;
      transfer->head_has_location = false;
      transfer->location.clear();
      transfer->head.headers.clear();
      if (space != std::string_view::npos)
        for (size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
          transfer->head_status = transfer->head_status * 10 + (line[i] - '0');
    } else if (starts_with_ignoring_ascii_case(line, "location:")) {
      transfer->head_has_location = true;
      transfer->location = std::string(trimmed(line.substr(std::string_view("location:").size())));
    } else if (line == "\r\n" || line == "\n") {
      const int status = transfer->head_status;
      const bool interim = status < 200;
      const bool followed = status >= 300 && status < 400 && transfer->head_has_location;
      if (followed) {
        // Checked before libcurl follows it: the next request must not go out at all.
        char* current = nullptr;
        curl_easy_getinfo(transfer->handle, CURLINFO_EFFECTIVE_URL, &current);
        transfer->redirect_refusal = refused_redirect(current, transfer->location);
        if (transfer->redirect_refusal) return 0;
      }
      if (!interim && !followed && !transfer->deliver_head()) return 0;
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos && !transfer->head_delivered) {
      transfer->head.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                          std::string(trimmed(line.substr(colon + 1))));
    }
    return length;
  } catch (...) {
    transfer->note_exception();
    return 0;
  }
}

size_t on_body(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  try {
    transfer->note_arrival();
    if (!transfer->deliver_head()) return 0;
    if (length == 0 || !transfer->sink->on_chunk) return length;
    if (transfer->pending.size() + length > static_cast<size_t>(kReceiveBuffer) && !transfer->deliver_pending())
      return 0;
    transfer->pending.append(data, length);
    return length;
  } catch (...) {
    transfer->note_exception();
    return 0;
  }
}

// Called by libcurl often during a transfer and about once a second while
// nothing moves: ends the transfer once the stall limit has passed.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->stall_limit.count() <= 0) return 0;
  if (Transfer::Clock::now() - transfer->last_arrival < transfer->stall_limit) return 0;
  // libcurl reports just an abort by callback; this flag lets error_of name the stall.
  transfer->stalled = true;
  return 1;
}

}  // namespace

// The first match wins when a name is repeated. The view points into this head, so it lives no
// longer than the stored value.
std::optional<std::string_view> ResponseHead::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equals_ignoring_ascii_case(key, name)) return std::string_view(value);
  return std::nullopt;
}

struct HttpClient::Impl {
  std::unique_ptr<CURL, CurlDeleter> handle;
  // Drives every transfer, so that a sink's ticks run between its chunks on
  // the caller's thread; it also keeps the connections for the next request.
  std::unique_ptr<CURLM, MultiDeleter> multi;
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  HttpClientOptions options;

  HttpError error_of(CURLcode code, const Transfer& transfer, const HttpTimeouts& timeouts, std::string_view url,
                     std::string_view target) const {
    const auto stage = transfer.head_delivered ? HttpError::Stage::Body : HttpError::Stage::Request;
    long connect_code = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_HTTP_CONNECTCODE, &connect_code);
    if (connect_code == 407) return {stage, describe(code, url, target), HttpError::Cause::ProxySignIn};
    // The proxy answered the CONNECT, but would not open the tunnel.
    if (connect_code >= 300) return {stage, describe(code, url, target), HttpError::Cause::ProxyUnreachable};
    if (transfer.stalled)
      return {stage, "Transfer stalled: no data received for " + limit_text(timeouts.stall), HttpError::Cause::Stalled};
    if (code == CURLE_OPERATION_TIMEDOUT) {
      // Once the request has gone out, the connection was made.
      long request_size = 0;
      curl_easy_getinfo(handle.get(), CURLINFO_REQUEST_SIZE, &request_size);
      const bool overall = timeouts.total.count() > 0 && (request_size > 0 || timeouts.connect.count() == 0);
      if (overall)
        return {stage, "Operation timed out: no complete response within " + limit_text(timeouts.total),
                HttpError::Cause::TotalTimeout};
      return {stage, "Connection timed out: not connected within " + limit_text(timeouts.connect),
              transfer.via_proxy ? HttpError::Cause::ProxyUnreachable : HttpError::Cause::ConnectTimeout};
    }
    HttpError::Cause cause = cause_of(code);
    if (code == CURLE_COULDNT_CONNECT) {
      // Refused by the host, or no way to it from here: the errno tells them apart.
      long os_error = 0;
      curl_easy_getinfo(handle.get(), CURLINFO_OS_ERRNO, &os_error);
      if (os_error == ENETUNREACH || os_error == EHOSTUNREACH || os_error == ENETDOWN || os_error == EHOSTDOWN)
        cause = HttpError::Cause::Unreachable;
      // Through a proxy, the only connection made here is the one to the proxy.
      if (transfer.via_proxy) cause = HttpError::Cause::ProxyUnreachable;
    }
    return {stage, describe(code, url, target), cause};
  }

  std::string describe(CURLcode code, std::string_view url, std::string_view target) const {
    std::string text = curl_easy_strerror(code);
    std::string_view detail(error_buffer.data());
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.remove_suffix(1);
    // The detail is added only when it says more than the general text.
    if (!detail.empty() && detail != text) {
      text += ": ";
      text += detail;
    }
    // The message may quote the address as given or as normalised, so the query of each is passed
    // for removal.
    return without_url_queries(without_url_queries(std::move(text), url_query(url)), url_query(target));
  }

  // False when the tick stops the transfer. The easy handle is still in the
  // multi handle then, so nothing may leave by an exception.
  static bool tick(Transfer& transfer, const StreamSink& sink) noexcept {
    try {
      auto ticked = sink.on_tick();
      if (ticked) return true;
      transfer.abort_text = std::move(ticked.error());
    } catch (...) {
      transfer.note_exception();
    }
    return false;
  }

  // curl_easy_perform's loop, with the sink's ticks between the waits.
  CURLcode run(Transfer& transfer, const StreamSink& sink) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kLongestWait{1000};
    CURLM* m = multi.get();
    CURL* h = transfer.handle;
    if (!m || curl_multi_add_handle(m, h) != CURLM_OK) return CURLE_FAILED_INIT;
    const bool ticks = sink.on_tick && sink.tick.count() > 0;
    auto next_tick = Clock::now() + sink.tick;
    CURLcode code = CURLE_OK;
    for (;;) {
      int running = 0;
      const CURLMcode performed = curl_multi_perform(m, &running);
      // What this read brought goes to the sink before anything else is
      // judged, a broken connection included.
      if (!transfer.deliver_pending()) {
        code = CURLE_WRITE_ERROR;
        break;
      }
      if (performed != CURLM_OK) {
        code = performed == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m, &left))
          if (message->msg == CURLMSG_DONE && message->easy_handle == h) code = message->data.result;
        break;
      }
      auto wait = kLongestWait;
      if (ticks) {
        if (Clock::now() >= next_tick) {
          if (!tick(transfer, sink)) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
          }
          next_tick = Clock::now() + sink.tick;
        }
        wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(next_tick - Clock::now()),
                          std::chrono::milliseconds(0), kLongestWait);
      }
      // Returns early when data moves or one of libcurl's own timers is due.
      if (curl_multi_poll(m, nullptr, 0, static_cast<int>(wait.count()), nullptr) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
    }
    curl_multi_remove_handle(m, h);
    return code;
  }

  // Performs one request; `customize` adds the method and body. The sink sees
  // the final response only.
  HttpResult<void> perform(const std::string& url, const HttpTimeouts& timeouts,
                           const std::vector<std::string>& headers, const StreamSink& sink,
                           const std::function<void(CURL*)>& customize) {
    CURL* h = handle.get();
    if (!h)
      return std::unexpected(
          HttpError{HttpError::Stage::Request, "the HTTP client could not be created", HttpError::Cause::Other});
    curl_easy_reset(h);  // keeps the connection cache
    error_buffer[0] = '\0';
    const std::string target = normalize_url(url);

    SlistPtr header_list;
    for (const std::string& header : headers) {
      curl_slist* appended = curl_slist_append(header_list.get(), header.c_str());
      if (!appended)
        return std::unexpected(
            HttpError{HttpError::Stage::Request, curl_easy_strerror(CURLE_OUT_OF_MEMORY), HttpError::Cause::Other});
      (void)header_list.release();
      header_list.reset(appended);
    }

    Transfer transfer;
    transfer.pending.reserve(static_cast<size_t>(kReceiveBuffer));
    transfer.handle = h;
    transfer.sink = &sink;
    transfer.stall_limit = timeouts.stall;

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer.data());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // The curl tool's receive buffer: fewer, larger chunks for the download's
    // per-chunk work (a file write, a log line).
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // The header callback refuses a downgrade with its target named; this
    // only backs it up.
    const bool https = equals_ignoring_ascii_case(scheme_of(target), "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (timeouts.connect.count() > 0)
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    if (timeouts.total.count() > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
    // A proxy's CONNECT reply is not the response.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    if (timeouts.stall.count() > 0) {
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    if (header_list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    std::string proxy = apply_system_network(h, target);
    if (proxy.empty()) {
      // Chosen here as libcurl would, so that a failed connection is known to be the proxy's.
      proxy = environment_proxy_for(target, [](const char* name) { return std::getenv(name); });
      curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    }
    transfer.via_proxy = !proxy.empty();
    if (!options.ca_file.empty()) {
      curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
      curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
      curl_easy_setopt(h, CURLOPT_PROXY_CAINFO, options.ca_file.c_str());
    }
    if (customize) customize(h);

    const CURLcode url_code = curl_easy_setopt(h, CURLOPT_URL, target.c_str());
    const CURLcode code = url_code != CURLE_OK ? url_code : run(transfer, sink);
    // Nothing may point at this frame once it is gone.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, nullptr);

    if (transfer.redirect_refusal)
      return std::unexpected(
          HttpError{HttpError::Stage::Request, *transfer.redirect_refusal, HttpError::Cause::Redirect});
    if (transfer.abort_text)
      return std::unexpected(HttpError{HttpError::Stage::Aborted, *transfer.abort_text, HttpError::Cause::Other});
    if (code != CURLE_OK) return std::unexpected(error_of(code, transfer, timeouts, url, target));
    if (!transfer.deliver_head())
      return std::unexpected(HttpError{HttpError::Stage::Aborted, *transfer.abort_text, HttpError::Cause::Other});
    return {};
  }
};

HttpClient::HttpClient() : HttpClient(HttpClientOptions{}) {}

HttpClient::HttpClient(HttpClientOptions options) : m_impl(std::make_unique<Impl>()) {
  m_impl->options = std::move(options);
  global_init_once();
  m_impl->handle.reset(curl_easy_init());
  m_impl->multi.reset(curl_multi_init());
}

// Defined where Impl is complete, because unique_ptr needs the full type to delete it.
HttpClient::~HttpClient() = default;

HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

HttpResult<HttpClient::TextResponse> HttpClient::get_text(const std::string& url, const HttpTimeouts& limits,
                                                          const std::vector<std::string>& headers,
                                                          std::size_t max_body_bytes) {
  TextResponse response;
  std::string body;
  StreamSink sink;
  const std::string too_large = "the reply is larger than " + std::to_string(max_body_bytes) + " bytes";
  sink.on_head = [&](const ResponseHead& head) -> Result<void> {
    response.status = head.status;
    if (auto retry_after = head.header("Retry-After")) response.retry_after = std::string(*retry_after);
    if (max_body_bytes > 0 && head.declared_length && *head.declared_length > max_body_bytes) return fail(too_large);
    return {};
  };
  sink.on_chunk = [&](std::string_view chunk) -> Result<void> {
    if (max_body_bytes > 0 && body.size() + chunk.size() > max_body_bytes) return fail(too_large);
    body.append(chunk);
    return {};
  };
  auto done = m_impl->perform(url, limits, headers, sink, {});
  if (!done) return std::unexpected(std::move(done.error()));
  const char* content_type = nullptr;
  curl_easy_getinfo(m_impl->handle.get(), CURLINFO_CONTENT_TYPE, &content_type);
  if (content_type) response.content_type = content_type;
  response.text = decode_text(body, response.content_type);
  return response;
}

HttpResult<void> HttpClient::get_stream(const std::string& url, const HttpTimeouts& limits, const StreamSink& sink,
                                        const std::vector<std::string>& headers) {
  return m_impl->perform(url, limits, headers, sink, {});
}

HttpResult<int> HttpClient::post_json(const std::string& url, const HttpTimeouts& limits, const std::string& body) {
  int status = 0;
  bool head_seen = false;
  StreamSink sink;
  sink.on_head = [&](const ResponseHead& head) -> Result<void> {
    status = head.status;
    head_seen = true;
    return {};
  };
  sink.on_chunk = [](std::string_view) -> Result<void> { return {}; };
  auto done = m_impl->perform(url, limits, {"Content-Type: application/json"}, sink, [&](CURL* h) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  });
  // Only the status counts: a body that breaks after the head does not undo it.
  if (!done && !(head_seen && done.error().stage == HttpError::Stage::Body))
    return std::unexpected(std::move(done.error()));
  return status;
}

// 404 gives "404 Not Found"; a number outside the table, such as 599, gives "599 <unknown status
// code>".
std::string status_line(int status) {
  static constexpr std::pair<int, std::string_view> kReasons[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  std::string_view reason = "<unknown status code>";
  for (const auto& [code, text] : kReasons)
    if (code == status) reason = text;
  return std::to_string(status) + " " + std::string(reason);
}

// Accepts both forms of the header, a number of seconds or an HTTP date, and turns a date into a
// delay from `now`.
std::optional<std::chrono::seconds> retry_after_delay(std::string_view value, std::time_t now) {
  value = trimmed(value);
  if (value.empty()) return std::nullopt;
  if (value.front() >= '0' && value.front() <= '9') {
    long long seconds = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The whole value has to be a number that fits: "120" gives 120 s, while "120s" or an
    // overflowing number gives nullopt.
    if (ec != std::errc{} || end != value.data() + value.size()) return std::nullopt;
    return std::chrono::seconds(seconds);
  }
  const std::time_t when = curl_getdate(std::string(value).c_str(), nullptr);
  // curl_getdate returns -1 for text it cannot read as a date.
  if (when < 0) return std::nullopt;
  // With `now` at 1000, a date at 1090 gives 90 s, and one at 950 gives 0 rather than a negative
  // delay.
  return std::chrono::seconds(when > now ? when - now : 0);
}

}  // namespace vantel::platform
