#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace vantel::tracking {

using WallTime = std::chrono::system_clock::time_point;

// The longest text a parameter value of our own may hold (the remark keeps its
// form whatever its length).
inline constexpr std::size_t kMaxValueCharacters = 100;

struct TrackEventParams {
  std::string eid;
  std::string remark;
  std::string site_version;
  std::string source_id;
  std::string ext2;
  // Added after the five above, written only when set; lines queued by an
  // older installer have none of them.
  std::optional<std::string> error_kind;             // the failure kind the page shows
  std::optional<std::string> progress;               // two decimals, as in the remark
  std::optional<std::int64_t> duration_s;            // whole seconds since the download began
  std::optional<std::string> app_version;            // the version the remark carries
  std::optional<std::int64_t> attempt;               // 1 for the run's first flow, 2 after the first "Try again", ...
  std::optional<std::string> report_id;              // a UUID made once per report: a repeat carries the same
  std::optional<std::int64_t> session_id;            // the run's, for Realtime
  std::optional<std::int64_t> engagement_time_msec;  // since the run's previous report, at least 1
  std::optional<std::int64_t> queued_hours;          // set on delivery only: older than back-dating allows
  bool operator==(const TrackEventParams&) const = default;
};

struct TrackEvent {
  std::string name;
  TrackEventParams params;
  std::optional<std::int64_t> timestamp_micros;  // set on delivery only
  bool operator==(const TrackEvent&) const = default;
};

// One Measurement Protocol request body, or one queue line.
struct TrackPayload {
  std::string client_id;
  std::vector<TrackEvent> events;
  std::optional<std::int64_t> timestamp_micros;  // set on delivery only
  // When the report was made (µs since the Unix epoch); kept in the queue
  // line, never sent.
  std::optional<std::int64_t> made_at_micros;
  bool operator==(const TrackPayload&) const = default;
};

// The one-event payload of a report: name "click", site_version "installer",
// source_id equal to client_id.
TrackPayload build_payload(const std::string& client_id, std::string event_id, std::string remark, std::string channel);

// The request body: compact JSON on one line, members in declaration order
// (the five parameters always, the others when set), without made_at_micros.
// Every text goes out clean: control characters become spaces and bytes that
// are not UTF-8 become U+FFFD.
std::string payload_json(const TrackPayload& payload);

// The queue line: the body's form plus made_at_micros.
std::string queue_line_json(const TrackPayload& payload);

// Strict reading: the five parameters and the members of the first version
// required, none twice, each of its JSON type; the later members optional but
// of their type when present; other members are skipped; only white space may
// follow.
Result<TrackPayload> read_payload(std::string_view text);

// What goes out for a queued payload at `now`: made between a few seconds and
// 72 hours ago, it is dated when it was made (request and event); older, it is
// sent undated with its age in queued_hours; a payload without made_at_micros
// (queued by an older installer) goes as it is.
TrackPayload payload_for_delivery(TrackPayload payload, WallTime now);

// Younger than this a report goes undated: it is as good as new.
inline constexpr std::chrono::seconds kDateReportsFrom{5};
// Analytics takes no time stamp further back.
inline constexpr std::chrono::hours kLongestBackdating{72};

std::int64_t micros_since_epoch(WallTime time);

// `text` cut to at most kMaxValueCharacters characters, never inside one.
std::string within_value_limit(std::string_view text);

// "[TRACK] payload, eid=…, remark=…, site_version=…, source_id=…, ext2=…"
// with the texts as they are, except that control characters in source_id and
// ext2 (outside text) are escaped.
std::string payload_log_line(const TrackEventParams& params);

}  // namespace vantel::tracking
