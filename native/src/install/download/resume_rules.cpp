/*
 * Decides from the bytes on disk and a reply's head whether a download continues, starts over, is
 * complete or has failed. resume_headers() words the request, judge_head() weighs the reply, and
 * the validator it returns is the one to carry in the next ResumePoint, where it becomes the
 * If-Range value. The functions keep no state and do no I/O.
 */
#include "install/download/resume_rules.hpp"

#include <charconv>
#include <string_view>

#include "install/download/retry_schedule.hpp"
#include "platform/ascii_case.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

using Action = HeadVerdict::Action;

// parse_content_range() sets first and last together or not at all, so judge_head() may read last
// after testing first alone.
struct ContentRange {
  std::optional<std::uint64_t> first, last;  // absent for "bytes */total"
  std::optional<std::uint64_t> total;        // absent for "/*"
};

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  // from_chars takes no leading blank or sign here and reports overflow; the test of `end` also
  // refuses trailing text, such as "12a".
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "bytes 10-99/100", "bytes */100" or "bytes 10-99/*".
std::optional<ContentRange> parse_content_range(std::optional<std::string_view> value) {
  constexpr std::string_view kUnit = "bytes ";
  if (!value || !platform::starts_with_ignoring_ascii_case(*value, kUnit)) return std::nullopt;
  std::string_view rest = value->substr(kUnit.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  ContentRange range;
  const std::string_view span = rest.substr(0, slash);
  const std::string_view total = rest.substr(slash + 1);
  if (total != "*") {
    range.total = number(total);
    // Only "*" may leave the total absent; a total that is not a number voids the whole header.
    if (!range.total) return std::nullopt;
  }
  if (span != "*") {
    const size_t dash = span.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    range.first = number(span.substr(0, dash));
    range.last = number(span.substr(dash + 1));
    // Both ends are inclusive: "10-10" is one byte, while "10-9" is refused.
    if (!range.first || !range.last || *range.last < *range.first) return std::nullopt;
  }
  return range;
}

HeadVerdict verdict(Action action, std::string error, FailureKind kind = FailureKind::Server) {
  HeadVerdict made;
  made.action = action;
  made.error = std::move(error);
  made.kind = kind;
  return made;
}

// A weak tag starts with W/ and fails the first quote test. The length test keeps a single quote
// mark from serving as both ends.
bool is_strong_etag(std::string_view etag) { return etag.size() >= 2 && etag.front() == '"' && etag.back() == '"'; }

// A validator goes back to the server in a request header, so it must not
// carry a control character that could end that header early.
bool fits_in_a_header(std::string_view value) {
  for (unsigned char c : value)
    if (platform::is_ascii_control(c)) return false;
  return true;
}

// Whether the response comes from another version of the file than
// `validator`; without one nothing shows it is the same file.
bool validator_changed(std::string_view validator, const platform::ResponseHead& head) {
  if (validator.empty()) return true;
  if (is_strong_etag(validator)) {
    const auto etag = head.header("ETag");
    // A reply that leaves the header out counts as unchanged; only a differing value speaks
    // against it.
    return etag && *etag != validator;
  }
  const auto modified = head.header("Last-Modified");
  return modified && *modified != validator;
}

}  // namespace

bool can_resume(const ResumePoint& point) { return point.offset > 0 && !point.validator.empty(); }

bool can_outlast_a_break(const ResumePoint& point) { return point.offset > 0 && is_strong_etag(point.validator); }

std::vector<std::string> resume_headers(const ResumePoint& point) {
  if (!can_resume(point)) return {};
  // Offsets count from 0, so with 500 bytes in the file "bytes=500-" asks for the very next one.
  // If-Range makes the server send the whole file instead when the validator no longer matches.
  return {"Range: bytes=" + std::to_string(point.offset) + "-", "If-Range: " + point.validator};
}

std::string validator_of(const platform::ResponseHead& head) {
  // A weak or unusable ETag falls through to Last-Modified.
  if (const auto etag = head.header("ETag"); etag && is_strong_etag(*etag) && fits_in_a_header(*etag))
    return std::string(*etag);
  if (const auto modified = head.header("Last-Modified"); modified && fits_in_a_header(*modified))
    return std::string(*modified);
  return {};
}

HeadVerdict judge_head(const ResumePoint& point, const platform::ResponseHead& head) {
  const int status = head.status;
  // True also when a missing validator kept the Range header from being sent; a 206 is then turned
  // down by validator_changed().
  const bool ranged = point.offset > 0;
  const auto content_range = head.header("Content-Range");
  const std::string failed_request = "下载请求失败: " + platform::status_line(status);

  if (status == 416 && ranged) {
    const auto range = parse_content_range(content_range);
    const bool same_total = !range || !range->total || range->total == point.total;
    if (point.total && point.offset == *point.total && same_total) {
      HeadVerdict done;
      done.action = Action::Complete;
      done.total = *point.total;
      return done;
    }
    return verdict(Action::RetryFromStart, failed_request);
  }
  // This answer comes from the proxy, not the host, and trying again does not sign in.
  if (status == 407) return verdict(Action::Fail, failed_request, FailureKind::ProxySignIn);
  if (status < 200 || status > 299) {
    // 408 and 429 leave here, before the 4xx test below: 429 is retried, 404 fails as Unavailable,
    // and a 3xx that gets this far fails as Server.
    if (is_transient_status(status)) return verdict(Action::Retry, failed_request);
    // The host knows the address and says no: the package is gone, not the server.
    return verdict(Action::Fail, failed_request,
                   status >= 400 && status <= 499 ? FailureKind::Unavailable : FailureKind::Server);
  }

  if (status == 206) {
    const auto range = parse_content_range(content_range);
    // For offset 10, "bytes 10-99/100" fits: it starts at the offset, 99 is below 100, and a
    // declared length must be 99 - 10 + 1 = 90. Bytes from any other position would corrupt the
    // file when appended.
    const bool fits = range && range->first && range->total && *range->first == point.offset &&
                      *range->last < *range->total && (!point.total || *range->total == *point.total) &&
                      (!head.declared_length || *head.declared_length == *range->last - *range->first + 1);
    if (!fits)
      return verdict(Action::RetryFromStart,
                     "下载续传失败: Content-Range 不符 (" + std::string(content_range.value_or("")) + ")");
    if (ranged && validator_changed(point.validator, head))
      return verdict(Action::RetryFromStart, "下载续传失败: 服务器上的文件已更改");
    HeadVerdict accepted;
    accepted.action = ranged ? Action::Append : Action::Start;
    accepted.total = *range->total;
    // Exclusive, so 100 for "10-99". It is below the total when the server sends only part of what
    // remains.
    accepted.end = *range->last + 1;
    // The validator of the first reply is kept while appending, so all parts are held to the same
    // version.
    accepted.validator = ranged ? point.validator : validator_of(head);
    return accepted;
  }

  // Any other 2xx carries the whole package, also in reply to a Range.
  if (!head.declared_length) return verdict(Action::Fail, "无法获取文件大小");
  // An empty body is an error page in disguise, never a package.
  if (*head.declared_length == 0) return verdict(Action::Fail, failed_request + " (响应为空)");
  // In reply to a Range this means starting over: the new total and validator replace those of the
  // partial file.
  HeadVerdict whole;
  whole.action = Action::Start;
  whole.total = *head.declared_length;
  whole.end = whole.total;
  whole.validator = validator_of(head);
  return whole;
}

}  // namespace vantel::install
