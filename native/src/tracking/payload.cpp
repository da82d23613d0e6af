/*
 * Builds the tracking payload and converts it to JSON and back. Reading goes from the outside in:
 * the payload record, then each event, then that event's params, and the first error at any level
 * ends the whole read, so no partly filled payload gets out. The writer and the reader spell the
 * member names separately, so a renamed member must change in both, or written payloads can no
 * longer be read.
 */
#include "tracking/payload.hpp"

#include <nlohmann/json.hpp>

#include "platform/json_read.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::tracking {
namespace {

using platform::JsonRecord;

Result<TrackEventParams> read_params(const nlohmann::json& value) {
  auto record = JsonRecord::open(value, "TrackEventParams", {"eid", "remark", "site_version", "source_id", "ext2"});
  if (!record) return fail(record.error());
  TrackEventParams params;
  // Pairs each JSON name with the member it fills; a new member needs an entry here and in the
  // name list given to `open`.
  for (auto [field, target] : {std::pair{"eid", &params.eid}, std::pair{"remark", &params.remark},
                               std::pair{"site_version", &params.site_version},
                               std::pair{"source_id", &params.source_id}, std::pair{"ext2", &params.ext2}}) {
    auto text = record->string(field);
    if (!text) return fail(text.error());
    *target = std::move(*text);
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
  return TrackEvent{std::move(*name), std::move(*params)};
}

}  // namespace

TrackPayload build_payload(const std::string& client_id, std::string event_id, std::string remark,
                           std::string channel) {
  // Filled by position, and all five members are strings, so a swapped pair would still compile.
  // Client id "c1" and channel "web" give source_id "c1" and ext2 "web". `client_id` is copied
  // here because the next line needs it again.
  TrackEventParams params{std::move(event_id), std::move(remark), "installer", client_id, std::move(channel)};
  return TrackPayload{client_id, {TrackEvent{"click", std::move(params)}}};
}

std::string payload_json(const TrackPayload& payload) {
  // Made an array explicitly, so that a payload without events gives `[]` rather than `null`.
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const auto& event : payload.events) {
    const auto& p = event.params;
    nlohmann::ordered_json params = {{"eid", p.eid},
                                     {"remark", p.remark},
                                     {"site_version", p.site_version},
                                     {"source_id", p.source_id},
                                     {"ext2", p.ext2}};
    events.push_back(nlohmann::ordered_json{{"name", event.name}, {"params", std::move(params)}});
  }
  nlohmann::ordered_json body = {{"client_id", payload.client_id}, {"events", std::move(events)}};
  // An indent of -1 keeps the JSON on one line, and line feeds inside strings are escaped, which
  // the line-based queue relies on. With the default error handler, `dump` would throw on bytes
  // that are not UTF-8.
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<TrackPayload> read_payload(std::string_view text) {
  auto value = platform::parse_json_strict(text);
  if (!value) return fail(value.error());
  auto record = JsonRecord::open(*value, "TrackPayload", {"client_id", "events"});
  if (!record) return fail(record.error());
  auto client_id = record->string("client_id");
  if (!client_id) return fail(client_id.error());
  auto events_value = record->value("events");
  if (!events_value) return fail(events_value.error());
  // Checked first because a range-for over another JSON type would not fail: an object would yield
  // its member values and null nothing. An empty array is accepted.
  if (!(*events_value)->is_array()) return fail("TrackPayload: `events` is not an array");
  TrackPayload payload{std::move(*client_id), {}};
  for (const auto& item : **events_value) {
    auto event = read_event(item);
    if (!event) return fail(event.error());
    payload.events.push_back(std::move(*event));
  }
  return payload;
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
