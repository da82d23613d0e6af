#include "tracking/payload.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "platform/json_read.hpp"
#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::tracking {
namespace {

using platform::JsonRecord;
using Json = nlohmann::ordered_json;

// What the service may receive of a text: control characters as spaces (they
// come from server replies and files), bytes that are not UTF-8 as U+FFFD.
std::string clean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto step = platform::utf8_step(text, at);
    if (!step.valid) {
      platform::append_utf8(out, U'\uFFFD');
    } else if (platform::is_control_character(step.code_point)) {
      out += ' ';
    } else {
      out.append(text.substr(at, step.length));
    }
    at += step.length;
  }
  return out;
}

// Members added after the first version: absent from older lines.
Result<void> read_optional(const nlohmann::json& object, const char* type, const char* name,
                           std::optional<std::string>& target) {
  if (!object.is_object() || !object.contains(name)) return {};
  const auto& value = object.at(name);
  if (!value.is_string()) return fail(std::string(type) + ": `" + name + "` is not a string");
  target = value.get<std::string>();
  return {};
}

Result<void> read_optional(const nlohmann::json& object, const char* type, const char* name,
                           std::optional<std::int64_t>& target) {
  if (!object.is_object() || !object.contains(name)) return {};
  const auto& value = object.at(name);
  if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX))
    return fail(std::string(type) + ": `" + name + "` is not an integer");
  target = value.get<std::int64_t>();
  return {};
}

Result<TrackEventParams> read_params(const nlohmann::json& value) {
  auto record = JsonRecord::open(value, "TrackEventParams", {"eid", "remark", "site_version", "source_id", "ext2"});
  if (!record) return fail(record.error());
  TrackEventParams params;
  for (auto [field, target] : {std::pair{"eid", &params.eid}, std::pair{"remark", &params.remark},
                               std::pair{"site_version", &params.site_version},
                               std::pair{"source_id", &params.source_id}, std::pair{"ext2", &params.ext2}}) {
    auto text = record->string(field);
    if (!text) return fail(text.error());
    *target = std::move(*text);
  }
  for (auto [field, target] :
       {std::pair{"error_kind", &params.error_kind}, std::pair{"progress", &params.progress},
        std::pair{"app_version", &params.app_version}, std::pair{"report_id", &params.report_id}}) {
    if (auto read = read_optional(value, "TrackEventParams", field, *target); !read) return fail(read.error());
  }
  for (auto [field, target] :
       {std::pair{"duration_s", &params.duration_s}, std::pair{"attempt", &params.attempt},
        std::pair{"session_id", &params.session_id}, std::pair{"engagement_time_msec", &params.engagement_time_msec},
        std::pair{"queued_hours", &params.queued_hours}}) {
    if (auto read = read_optional(value, "TrackEventParams", field, *target); !read) return fail(read.error());
  }
  return params;
}

Result<TrackEvent> read_event(const nlohmann::json& value) {
  auto record = JsonRecord::open(value, "TrackEvent", {"name", "params"});
  if (!record) return fail(record.error());
  auto name = record->string("name");
  if (!name) return fail(name.error());
  auto params_value = record->value("params");
  if (!params_value) return fail(params_value.error());
  auto params = read_params(**params_value);
  if (!params) return fail(params.error());
  TrackEvent event;
  event.name = std::move(*name);
  event.params = std::move(*params);
  if (auto read = read_optional(value, "TrackEvent", "timestamp_micros", event.timestamp_micros); !read)
    return fail(read.error());
  return event;
}

template <class T>
void put(Json& object, const char* name, const std::optional<T>& value) {
  if (!value) return;
  if constexpr (std::is_same_v<T, std::string>) {
    object[name] = clean(*value);
  } else {
    object[name] = *value;
  }
}

Json params_json(const TrackEventParams& p) {
  Json params = {{"eid", clean(p.eid)},
                 {"remark", clean(p.remark)},
                 {"site_version", clean(p.site_version)},
                 {"source_id", clean(p.source_id)},
                 {"ext2", clean(p.ext2)}};
  put(params, "error_kind", p.error_kind);
  put(params, "progress", p.progress);
  put(params, "duration_s", p.duration_s);
  put(params, "app_version", p.app_version);
  put(params, "attempt", p.attempt);
  put(params, "report_id", p.report_id);
  put(params, "session_id", p.session_id);
  put(params, "engagement_time_msec", p.engagement_time_msec);
  put(params, "queued_hours", p.queued_hours);
  return params;
}

std::string write_json(const TrackPayload& payload, bool with_made_at) {
  Json events = Json::array();
  for (const auto& event : payload.events) {
    Json item = {{"name", clean(event.name)}, {"params", params_json(event.params)}};
    put(item, "timestamp_micros", event.timestamp_micros);
    events.push_back(std::move(item));
  }
  Json body = {{"client_id", clean(payload.client_id)}, {"events", std::move(events)}};
  put(body, "timestamp_micros", payload.timestamp_micros);
  if (with_made_at) put(body, "made_at_micros", payload.made_at_micros);
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

TrackPayload build_payload(const std::string& client_id, std::string event_id, std::string remark,
                           std::string channel) {
  TrackEvent event;
  event.name = "click";
  event.params.eid = std::move(event_id);
  event.params.remark = std::move(remark);
  event.params.site_version = "installer";
  event.params.source_id = client_id;
  event.params.ext2 = std::move(channel);
  TrackPayload payload;
  payload.client_id = client_id;
  payload.events.push_back(std::move(event));
  return payload;
}

std::string payload_json(const TrackPayload& payload) { return write_json(payload, false); }

std::string queue_line_json(const TrackPayload& payload) { return write_json(payload, true); }

Result<TrackPayload> read_payload(std::string_view text) {
  auto value = platform::parse_json_strict(text);
  if (!value) return fail(value.error());
  auto record = JsonRecord::open(*value, "TrackPayload", {"client_id", "events"});
  if (!record) return fail(record.error());
  auto client_id = record->string("client_id");
  if (!client_id) return fail(client_id.error());
  auto events_value = record->value("events");
  if (!events_value) return fail(events_value.error());
  if (!(*events_value)->is_array()) return fail("TrackPayload: `events` is not an array");
  TrackPayload payload;
  payload.client_id = std::move(*client_id);
  for (const auto& item : **events_value) {
    auto event = read_event(item);
    if (!event) return fail(event.error());
    payload.events.push_back(std::move(*event));
  }
  if (auto read = read_optional(*value, "TrackPayload", "timestamp_micros", payload.timestamp_micros); !read)
    return fail(read.error());
  if (auto read = read_optional(*value, "TrackPayload", "made_at_micros", payload.made_at_micros); !read)
    return fail(read.error());
  return payload;
}

std::int64_t micros_since_epoch(WallTime time) {
  return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

TrackPayload payload_for_delivery(TrackPayload payload, WallTime now) {
  // Whatever a line says of delivery is decided afresh.
  payload.timestamp_micros.reset();
  for (auto& event : payload.events) {
    event.timestamp_micros.reset();
    event.params.queued_hours.reset();
  }
  if (!payload.made_at_micros) return payload;
  const std::int64_t made = *payload.made_at_micros;
  payload.made_at_micros.reset();
  const auto age = std::chrono::microseconds(micros_since_epoch(now) - made);
  if (age < kDateReportsFrom) return payload;  // fresh, or a clock that went back
  if (age <= kLongestBackdating) {
    payload.timestamp_micros = made;
    for (auto& event : payload.events) event.timestamp_micros = made;
    return payload;
  }
  const auto hours = std::chrono::duration_cast<std::chrono::hours>(age).count();
  for (auto& event : payload.events) event.params.queued_hours = hours;
  return payload;
}

std::string within_value_limit(std::string_view text) {
  std::size_t at = 0;
  for (std::size_t characters = 0; at < text.size() && characters < kMaxValueCharacters; ++characters) {
    at += platform::utf8_step(text, at).length;
  }
  return std::string(text.substr(0, at));
}

std::string payload_log_line(const TrackEventParams& params) {
  std::string line = "[TRACK] payload, eid=";
  line += params.eid;
  line += ", remark=";
  line += params.remark;
  line += ", site_version=";
  line += params.site_version;
  line += ", source_id=";
  // The client id and the channel come from files anyone may have written.
  line += platform::escape_controls(params.source_id);
  line += ", ext2=";
  line += platform::escape_controls(params.ext2);
  return line;
}

}  // namespace vantel::tracking
