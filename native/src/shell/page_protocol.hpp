#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace vantel::shell {

// One call from the page's bridge: the envelope {id, method, params}.
struct PageCall {
  std::uint64_t id = 0;
  std::string method;
  nlohmann::json params;  // an object; {} when the page sent none
};

// The page is served from this origin; the web view never leaves it.
inline constexpr std::string_view kAppScheme = "vantel";
inline constexpr std::string_view kAppOrigin = "vantel://localhost";

// True when `url` belongs to kAppOrigin (scheme and host compared without case).
bool is_app_origin(std::string_view url);
// True for the addresses the system's handler may open from the page: the
// scheme is http, https, mailto or tel, and no character is a control
// character (C0, DEL, C1) or a space.
bool opener_address_allowed(std::string_view url);

// Reads one bridge message; an error describes what is malformed.
Result<PageCall> parse_page_call(std::string_view message);

// Shell operations are named "plugin:<group>|<operation>"; everything else is an
// application command for the dispatch.
bool is_shell_operation(std::string_view method);
bool operation_allowed(std::span<const std::string> allowed, std::string_view method);

// Event names: non-empty; letters, digits, '-', '/', ':' and '_' only.
bool valid_event_name(std::string_view name);

// Scripts the shell evaluates in the page. Every value is written as ASCII-only
// JSON, so no text of the page's or the core's can end the script early.
std::string settle_script(std::uint64_t id, bool ok, const nlohmann::json& value);
std::string event_script(std::string_view event, const nlohmann::json& payload);

}  // namespace vantel::shell
