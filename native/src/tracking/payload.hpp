#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace vantel::tracking {

struct TrackEventParams {
  std::string eid;
  std::string remark;
  std::string site_version;
  std::string source_id;
  std::string ext2;
  bool operator==(const TrackEventParams&) const = default;
};

struct TrackEvent {
  std::string name;
  TrackEventParams params;
  bool operator==(const TrackEvent&) const = default;
};

// One Measurement Protocol request body.
struct TrackPayload {
  std::string client_id;
  std::vector<TrackEvent> events;
  bool operator==(const TrackPayload&) const = default;
};

// The one-event payload of a report: name "click", site_version "installer",
// source_id equal to client_id.
TrackPayload build_payload(const std::string& client_id, std::string event_id, std::string remark, std::string channel);

// Compact JSON on one line: members in declaration order, all of them always,
// non-ASCII as raw UTF-8. Byte sequences that are not UTF-8 become U+FFFD.
std::string payload_json(const TrackPayload& payload);

// Strict reading: every member required, none twice, each of its JSON type;
// other members are skipped; only white space may follow.
Result<TrackPayload> read_payload(std::string_view text);

// "[TRACK] payload, eid=…, remark=…, site_version=…, source_id=…, ext2=…"
// with the texts as they are, except that control characters in source_id and
// ext2 (outside text) are escaped.
std::string payload_log_line(const TrackEventParams& params);

}  // namespace vantel::tracking
