#include "shell/shell_operations.hpp"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "shell/page_protocol.hpp"

namespace vantel::shell {

namespace {

using json = nlohmann::json;

struct Call {
  PageHost& app;
  PageWindow& window;
  const json& params;

  // Reads a required string argument. A missing argument, one of another type and params that are
  // not an object all give the same error.
  Result<std::string> text(const char* name) const {
    auto found = params.is_object() ? params.find(name) : params.end();
    if (found == params.end() || !found->is_string()) return fail(std::string("the argument ") + name + " is missing");
    return found->get<std::string>();
  }
  // Reads an optional argument of any type; an absent one becomes null, so callers cannot tell it
  // from an explicit null.
  json value(const char* name) const {
    auto found = params.is_object() ? params.find(name) : params.end();
    return found == params.end() ? json(nullptr) : *found;
  }
  WindowFacts facts() const { return window.native().facts(); }
};

// Whole numbers stay integers in the page's JSON.
json number_json(double value) {
  // 800.0 becomes 800 and 1.5 stays a double. The bound lies just under 2^53 (about 9.007e15),
  // below which a double holds every whole number exactly, and it keeps the cast within int64
  // range. NaN fails the equality and infinity fails the bound, so neither reaches the cast.
  const double whole = std::round(value);
  if (whole == value && std::abs(whole) < 9.0e15) return static_cast<std::int64_t>(whole);
  return value;
}

// Sizes in device pixels, as the page's window API reports them.
json size_json(double width, double height, double scale) {
  // The facts are multiplied by the scale: a width of 800 at scale 1.5 is reported as 1200, while
  // 801 at 1.25 gives 1001.25 and stays fractional.
  return json{{"width", number_json(width * scale)}, {"height", number_json(height * scale)}};
}

using Operation = std::function<Result<json>(const Call&)>;

// Sends the event to every live window, the caller's included. The first error ends the loop, and
// windows served before it keep their event. A bad event name fails at the first window, before
// anything is posted.
Result<json> emit_to_all(const Call& call) {
  auto event = call.text("event");
  if (!event) return std::unexpected(event.error());
  for (auto& window : call.app.live_windows()) {
    if (auto sent = window->emit(*event, call.value("payload")); !sent) return std::unexpected(sent.error());
  }
  return nullptr;
}

Result<json> emit_to_target(const Call& call) {
  auto event = call.text("event");
  if (!event) return std::unexpected(event.error());
  auto target = call.value("target");
  // The target may be a plain label or an object carrying one: "main" and {"label":"main"} are
  // equivalent. An object without a label turns into null and is refused by the next check.
  if (target.is_object()) target = target.value("label", json(nullptr));
  if (!target.is_string()) return fail("the argument target is missing");
  auto window = call.app.get_window(target.get<std::string>());
  if (!window) return nullptr;  // nobody listens under that label
  if (auto sent = window->emit(*event, call.value("payload")); !sent) return std::unexpected(sent.error());
  return nullptr;
}

// The shell keeps no list of listeners: it checks the name and hands the page's own handler value
// back as the answer. That is why unlisten has nothing to undo, and why events are sent to a
// window whether or not its page listens.
Result<json> listen(const Call& call) {
  auto event = call.text("event");
  if (!event) return std::unexpected(event.error());
  if (!valid_event_name(*event)) return fail("invalid event name \"" + *event + "\"");
  return call.value("handler");
}

Result<json> open_url(const Call& call) {
  if (!call.app.registrations().url_opener) return fail("plugin:opener|open_url is not supported");
  auto url = call.text("url");
  if (!url) return std::unexpected(url.error());
  if (!opener_address_allowed(*url))
    return fail("only http, https, mailto and tel addresses without control characters or spaces can be opened");
  if (auto opened = call.app.backend().open_external(*url); !opened) return std::unexpected(opened.error());
  return nullptr;
}

// Built on the first call and kept for the process. The keys are views of string literals, so they
// stay valid and a lookup needs no temporary string.
const std::unordered_map<std::string_view, Operation>& operations() {
  // A new entry also needs its name in the context's allowed list, or handle_page_message refuses
  // it before the lookup. Whether a window can be maximized or minimized is read from its
  // configuration; the other window states come from the native window at the time of the call.
  static const std::unordered_map<std::string_view, Operation> table{
      {"plugin:event|listen", listen},
      {"plugin:event|unlisten", [](const Call&) -> Result<json> { return nullptr; }},
      {"plugin:event|emit", emit_to_all},
      {"plugin:event|emit_to", emit_to_target},
      {"plugin:app|name", [](const Call& c) -> Result<json> { return c.app.context().identity.product_name; }},
      {"plugin:app|version", [](const Call& c) -> Result<json> { return c.app.context().identity.version; }},
      {"plugin:app|identifier", [](const Call& c) -> Result<json> { return c.app.context().identity.identifier; }},
      {"plugin:window|get_all_windows",
       [](const Call& c) -> Result<json> {
         // Starting from an explicit array makes an empty result [] instead of null.
         json labels = json::array();
         for (auto& window : c.app.live_windows()) labels.push_back(window->label());
         return labels;
       }},
      {"plugin:window|inner_size",
       [](const Call& c) -> Result<json> {
         auto facts = c.facts();
         return size_json(facts.inner_width, facts.inner_height, facts.scale);
       }},
      {"plugin:window|outer_size",
       [](const Call& c) -> Result<json> {
         auto facts = c.facts();
         return size_json(facts.outer_width, facts.outer_height, facts.scale);
       }},
      {"plugin:window|scale_factor", [](const Call& c) -> Result<json> { return number_json(c.facts().scale); }},
      {"plugin:window|title", [](const Call& c) -> Result<json> { return c.facts().title; }},
      {"plugin:window|is_focused", [](const Call& c) -> Result<json> { return c.facts().focused; }},
      {"plugin:window|is_visible", [](const Call& c) -> Result<json> { return c.facts().visible; }},
      {"plugin:window|is_enabled", [](const Call& c) -> Result<json> { return c.facts().enabled; }},
      {"plugin:window|is_decorated", [](const Call& c) -> Result<json> { return c.facts().decorated; }},
      {"plugin:window|is_resizable", [](const Call& c) -> Result<json> { return c.facts().resizable; }},
      {"plugin:window|is_closable", [](const Call& c) -> Result<json> { return c.facts().closable; }},
      {"plugin:window|is_maximizable", [](const Call& c) -> Result<json> { return c.window.config().maximizable; }},
      {"plugin:window|is_minimizable", [](const Call& c) -> Result<json> { return c.window.config().minimizable; }},
      {"plugin:window|is_maximized", [](const Call& c) -> Result<json> { return c.facts().maximized; }},
      {"plugin:window|is_minimized", [](const Call& c) -> Result<json> { return c.facts().minimized; }},
      {"plugin:window|is_fullscreen", [](const Call& c) -> Result<json> { return c.facts().fullscreen; }},
      {"plugin:window|is_always_on_top", [](const Call& c) -> Result<json> { return c.facts().always_on_top; }},
      {"plugin:window|toggle_maximize",
       [](const Call& c) -> Result<json> {
         // A window configured as not maximizable ignores the request, and the page still gets a
         // normal null answer.
         if (c.window.config().maximizable) c.window.native().toggle_maximize();
         return nullptr;
       }},
      {"plugin:opener|open_url", open_url},
  };
  return table;
}

}  // namespace

Result<nlohmann::json> run_shell_operation(PageHost& host, PageWindow& window, std::string_view method,
                                           const nlohmann::json& params) {
  auto found = operations().find(method);
  if (found == operations().end()) return fail(std::string(method) + " is not supported");
  return found->second(Call{host, window, params});
}

}  // namespace vantel::shell
