#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "install/failure.hpp"
#include "platform/http_client.hpp"

namespace vantel::install {

// Where a download stands between attempts.
struct ResumePoint {
  std::uint64_t offset = 0;            // bytes of the package already in the file
  std::optional<std::uint64_t> total;  // the package length, once a response gave it
  // The If-Range value: the strong ETag of the response the file came from,
  // else its Last-Modified; empty when it had neither (a weak ETag does not
  // count), and then the file cannot be continued.
  std::string validator;
};

// What a finished download (done or failed) left in its file, kept so that
// the next run for the same address continues it, or uses a whole package
// without asking for it again.
struct DownloadLeft {
  std::string url;
  std::string path;
  ResumePoint point;
  bool complete = false;  // point.offset == *point.total, written by this process
  // The file as it was left: a whole package is used again only when the
  // file is still that same file, untouched.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;
};

// Whether the bytes in the file can be continued: only with a validator for
// If-Range, since without one the rest may come from another file.
bool can_resume(const ResumePoint& point);

// The request headers of an attempt from `point`: Range and If-Range when it
// can be continued, else none.
std::vector<std::string> resume_headers(const ResumePoint& point);

// What to do with the response head of an attempt from `point`.
struct HeadVerdict {
  enum class Action {
    Start,           // write the body from byte 0 (the file is created or truncated)
    Append,          // write the body after the bytes in the file
    Complete,        // the file already holds the whole package
    Retry,           // a fault that may pass; try again from the same point
    RetryFromStart,  // the partial file cannot be continued; try again from byte 0
    Fail,            // give up
  };
  Action action = Action::Fail;
  std::uint64_t total = 0;  // Start, Append: the package length
  std::uint64_t end = 0;    // Start, Append: where the reply's bytes end (its range's last byte + 1)
  std::string validator;    // Start: the new validator
  std::string error;        // Retry, RetryFromStart, Fail: the error text
  FailureKind kind = FailureKind::Server;
};
HeadVerdict judge_head(const ResumePoint& point, const platform::ResponseHead& head);

// Whether a break is worth riding out from `point`: bytes in the file, and a
// strong ETag that tells the same file when it comes back.
bool can_outlast_a_break(const ResumePoint& point);

// The validator of a response: a strong ETag, else Last-Modified, else empty.
std::string validator_of(const platform::ResponseHead& head);

}  // namespace vantel::install
