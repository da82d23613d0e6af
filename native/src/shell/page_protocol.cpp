#include "shell/page_protocol.hpp"

#include <algorithm>
#include <string>

#include "platform/ascii_case.hpp"

namespace vantel::shell {

namespace {

// No indentation, and non-ASCII characters written as escapes. The replace handler substitutes
// invalid UTF-8, where the default handler would throw.
std::string ascii_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool is_app_origin(std::string_view url) {
  if (!platform::starts_with_ignoring_ascii_case(url, kAppOrigin)) return false;
  auto rest = url.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool opener_address_allowed(std::string_view url) {
  // The handler may read a line feed or a space as the end of the address and
  // take what follows as something else.
  for (size_t i = 0; i < url.size(); ++i) {
    const auto byte = static_cast<unsigned char>(url[i]);
    if (byte <= 0x20 || byte == 0x7F) return false;
    // U+0080..U+009F, the C1 controls, are C2 80..C2 9F in UTF-8.
    if (byte == 0xC2 && i + 1 < url.size() && static_cast<unsigned char>(url[i + 1]) <= 0x9F) return false;
  }
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    if (platform::starts_with_ignoring_ascii_case(url, scheme)) return true;
  }
  return false;
}

Result<PageCall> parse_page_call(std::string_view message) {
  // With exceptions turned off, malformed text gives a discarded value, which the next line tests.
  auto envelope = nlohmann::json::parse(message, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object()) return fail("the bridge message is not a JSON object");
  auto id = envelope.find("id");
  // Only non-negative integers count as ids: 7 is accepted, while -1, 7.0 and "7" are not.
  if (id == envelope.end() || !id->is_number_unsigned()) return fail("the bridge message has no call id");
  auto method = envelope.find("method");
  if (method == envelope.end() || !method->is_string() || method->get_ref<const std::string&>().empty()) {
    return fail("the bridge message names no command");
  }
  PageCall call;
  call.id = id->get<std::uint64_t>();
  call.method = method->get<std::string>();
  auto params = envelope.find("params");
  call.params = params == envelope.end() || params->is_null() ? nlohmann::json::object() : *params;
  return call;
}

bool is_shell_operation(std::string_view method) { return method.starts_with("plugin:"); }

// Names are compared whole and with case, without patterns; an empty list allows nothing.
bool operation_allowed(std::span<const std::string> allowed, std::string_view method) {
  return std::ranges::find(allowed, method) != allowed.end();
}

bool valid_event_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

std::string settle_script(std::uint64_t id, bool ok, const nlohmann::json& value) {
  // The leading test makes the script do nothing in a page that lacks the bridge object. Id 7 with
  // the value {"a":1} ends in settle(7,true,{"a":1});
  return "window.__VANTEL_INTERNAL__&&window.__VANTEL_INTERNAL__.settle(" + std::to_string(id) + "," +
         (ok ? "true" : "false") + "," + ascii_json(value) + ");";
}

std::string event_script(std::string_view event, const nlohmann::json& payload) {
  return "window.__VANTEL_INTERNAL__&&window.__VANTEL_INTERNAL__.dispatch(" + ascii_json(std::string(event)) + "," +
         ascii_json(payload) + ");";
}

}  // namespace vantel::shell
