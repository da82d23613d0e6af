#include "support/mp_rules.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string>

// Sources, cited beside each rule:
// [ref]    Measurement Protocol reference: the JSON post body, reserved names
//          (developers.google.com/analytics/devguides/collection/protocol/ga4/reference)
// [send]   "Send Measurement Protocol events": limitations, time stamps, Realtime
//          (developers.google.com/analytics/devguides/collection/protocol/ga4/sending-events)
// [limits] Analytics Help "Event collection limits" (support.google.com/analytics/answer/9267744)

namespace vantel::test {
namespace {

using Json = nlohmann::json;

struct Broken {
  std::string rule;
  std::string where;
};

std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
  return count;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [send] "Event names must be 40 characters or fewer, can only contain
// alpha-numeric characters and underscores, and must start with an alphabetic
// character." Parameter names: the same words.
bool is_name(std::string_view name) {
  if (name.empty() || name.size() > 40 || !is_letter(name.front())) return false;
  for (char c : name)
    if (!is_letter(c) && !is_digit(c) && c != '_') return false;
  return true;
}

// [ref] Reserved names: event and parameter names may not begin with these.
bool has_reserved_prefix(std::string_view name) {
  for (std::string_view prefix : {"_", "firebase_", "ga_", "google_", "gtag."})
    if (name.starts_with(prefix)) return true;
  return false;
}

// [ref] Reserved event names.
bool is_reserved_event_name(std::string_view name) {
  static constexpr std::array<std::string_view, 36> kReserved = {"ad_activeview",
                                                                 "ad_click",
                                                                 "ad_exposure",
                                                                 "ad_impression",
                                                                 "ad_query",
                                                                 "ad_reward",
                                                                 "adunit_exposure",
                                                                 "app_background",
                                                                 "app_clear_data",
                                                                 "app_exception",
                                                                 "app_remove",
                                                                 "app_store_refund",
                                                                 "app_store_subscription_cancel",
                                                                 "app_store_subscription_convert",
                                                                 "app_store_subscription_renew",
                                                                 "app_update",
                                                                 "app_upgrade",
                                                                 "dynamic_link_app_open",
                                                                 "dynamic_link_app_update",
                                                                 "dynamic_link_first_open",
                                                                 "error",
                                                                 "firebase_campaign",
                                                                 "firebase_in_app_message_action",
                                                                 "firebase_in_app_message_dismiss",
                                                                 "firebase_in_app_message_impression",
                                                                 "first_open",
                                                                 "first_visit",
                                                                 "in_app_purchase",
                                                                 "notification_dismiss",
                                                                 "notification_foreground",
                                                                 "notification_open",
                                                                 "notification_receive",
                                                                 "os_update",
                                                                 "session_start",
                                                                 "session_start_with_rollout",
                                                                 "user_engagement"};
  for (auto reserved : kReserved)
    if (name == reserved) return true;
  return false;
}

// [ref] The keys of the JSON post body.
bool is_body_member(std::string_view name, MpForm form) {
  for (std::string_view known :
       {"client_id", "app_instance_id", "user_id", "timestamp_micros", "user_properties", "user_data", "consent",
        "non_personalized_ads", "user_location", "ip_override", "device", "validation_behavior", "events"})
    if (name == known) return true;
  // Ours: the queue keeps when a report was made; it never goes out.
  return form == MpForm::Queued && name == "made_at_micros";
}

// [ref] timestamp_micros: a Unix time in microseconds, "only set to record
// events that happened in the past"; [send] back-dated "up to 72 hours".
std::optional<Broken> check_timestamp(const Json& value, const std::string& where, const MpCheck& check) {
  if (!value.is_number_integer()) return Broken{"timestamp_micros type", where + " is not an integer"};
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(check.now.time_since_epoch()).count();
  const auto micros = value.get<std::int64_t>();
  // One second for the two ends' clocks and the transfer.
  if (micros > now + 1'000'000) return Broken{"timestamp_micros range", where + " lies in the future"};
  if (micros < now - std::chrono::microseconds(std::chrono::hours(72)).count())
    return Broken{"timestamp_micros range", where + " is more than 72 hours back"};
  return std::nullopt;
}

std::optional<Broken> check_params(const Json& params, const std::string& where, const MpCheck& check) {
  if (!params.is_object()) return Broken{"params type", where + " is not an object"};
  // [send] "Events can have a maximum of 25 parameters."
  if (params.size() > 25) return Broken{"params count", where + " has " + std::to_string(params.size())};
  for (const auto& [name, value] : params.items()) {
    const std::string at = where + "." + name;
    if (!is_name(name)) return Broken{"param name form", at};
    if (has_reserved_prefix(name)) return Broken{"reserved param prefix", at};
    // [ref] Reserved parameter names.
    if (name == "firebase_conversion") return Broken{"reserved param name", at};
    // [ref] params: strings and numbers (items apart, which we never send).
    if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      // [send] "Parameter values ... must be 100 characters or fewer" ([limits]:
      // longer values are not logged). The remark keeps the form the vendor's
      // reports are built on, whatever its length: only its start is kept.
      if (name != "remark" && characters(text) > 100)
        return Broken{"param value length",
                      at + " has " + std::to_string(characters(text)) + " characters, at most 100"};
      // Ours: server bytes and files never reach the service as controls.
      for (unsigned char byte : text)
        if (byte < 0x20 || byte == 0x7F) return Broken{"control character in value", at};
      for (std::size_t k = 0; k + 1 < text.size(); ++k)
        if (static_cast<unsigned char>(text[k]) == 0xC2 && static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[k + 1]) <= 0x9F)
          return Broken{"control character in value", at};
    } else if (!value.is_number()) {
      return Broken{"param value type", at + " is neither a string nor a number"};
    }
  }
  // [send] "For user activity to display in reports like Realtime,
  // engagement_time_msec and session_id must be supplied as part of the params
  // for an event."
  if (check.realtime) {
    if (!params.contains("session_id")) return Broken{"realtime params", where + " has no session_id"};
    if (!params.contains("engagement_time_msec") || !params["engagement_time_msec"].is_number() ||
        params["engagement_time_msec"].get<double>() < 1)
      return Broken{"realtime params", where + " has no positive engagement_time_msec"};
  }
  return std::nullopt;
}

std::optional<Broken> check_body(std::string_view text, const MpCheck& check) {
  // [send] "The post body must be smaller than 130kB."
  if (text.size() >= 130'000) return Broken{"body size", std::to_string(text.size()) + " bytes"};
  const Json body = Json::parse(text, nullptr, false);
  // [ref] the body is a JSON object.
  if (body.is_discarded() || !body.is_object()) return Broken{"JSON body", "not one JSON object"};
  for (const auto& [name, value] : body.items())
    if (!is_body_member(name, check.form)) return Broken{"body member", name};
  // [ref] client_id: "Required. Uniquely identifies a user instance of a web client."
  if (!body.contains("client_id") || !body["client_id"].is_string() ||
      body["client_id"].get_ref<const std::string&>().empty())
    return Broken{"client_id", "missing, empty or not a string"};
  if (body.contains("timestamp_micros"))
    if (auto broken = check_timestamp(body["timestamp_micros"], "timestamp_micros", check)) return broken;
  // [ref] events: "Required. An array of event items."; [send] "Requests can
  // have a maximum of 25 events."
  if (!body.contains("events") || !body["events"].is_array() || body["events"].empty())
    return Broken{"events", "missing, empty or not an array"};
  if (body["events"].size() > 25) return Broken{"events count", std::to_string(body["events"].size())};
  for (std::size_t i = 0; i < body["events"].size(); ++i) {
    const Json& event = body["events"][i];
    const std::string where = "events[" + std::to_string(i) + "]";
    if (!event.is_object()) return Broken{"event type", where};
    for (const auto& [name, value] : event.items())
      if (name != "name" && name != "params" && name != "timestamp_micros")
        return Broken{"event member", where + "." + name};
    // [ref] name: "Required. The name for the event."
    if (!event.contains("name") || !event["name"].is_string()) return Broken{"event name form", where + ".name"};
    const auto& name = event["name"].get_ref<const std::string&>();
    if (!is_name(name)) return Broken{"event name form", where + ".name " + name};
    if (has_reserved_prefix(name)) return Broken{"reserved event prefix", where + ".name " + name};
    if (is_reserved_event_name(name)) return Broken{"reserved event name", where + ".name " + name};
    if (event.contains("timestamp_micros"))
      if (auto broken = check_timestamp(event["timestamp_micros"], where + ".timestamp_micros", check)) return broken;
    if (event.contains("params"))
      if (auto broken = check_params(event["params"], where + ".params", check)) return broken;
    if (!event.contains("params") && check.realtime) return Broken{"realtime params", where + " has no params"};
  }
  return std::nullopt;
}

}  // namespace

testing::AssertionResult meets_mp_rules(std::string_view body, const MpCheck& check) {
  auto broken = check_body(body, check);
  if (!broken) return testing::AssertionSuccess();
  return testing::AssertionFailure() << broken->rule << ": " << broken->where << "\nin: " << body;
}

}  // namespace vantel::test
