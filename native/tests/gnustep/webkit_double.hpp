// The test side of the WebKit double (webkit_double.mm): what its scripted
// page did and what a test makes it do. The page is the newest live WKWebView's.
// Main thread only; effects on the backend arrive on later turns of the run
// loop, as WebKit's do, so a test runs the loop until it sees them.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vantel::test::webkit {

// One answer a scheme task gave (the document or a fetch()).
struct Served {
  std::string url;
  int status = 0;  // 0 when the task failed
  std::string content_type;
  std::string content_length;
  std::string body;
  std::string error;  // the failure's description
};

struct InjectedScript {
  std::string source;
  bool at_document_start = false;
  bool main_frame_only = false;
  std::string world;  // "" for the page's world
};

// What the shell's scripts told the page, as the bridge would take them.
struct Settled {
  std::uint64_t id = 0;
  bool ok = false;
  nlohmann::json value;
};
struct Dispatched {
  std::string event;
  nlohmann::json payload;
};

// Who posts a script message: the top frame or a sub-frame, of which origin.
struct Poster {
  bool main_frame = true;
  std::string protocol = "vantel";
  std::string host = "localhost";
  int port = 0;
};

bool has_page();
// The document's address once loaded; empty before.
std::string page_url();
bool document_loaded();
// The user scripts that ran in the loaded document, in order.
std::vector<InjectedScript> injected_scripts();
std::vector<Served> served();
// Every script the backend evaluated, in order, and what the page made of them.
std::vector<std::string> evaluated();
std::vector<Settled> settled();
std::vector<Dispatched> dispatched();
// Addresses the navigation delegate let the view go to, and those it refused.
std::vector<std::string> allowed_navigations();
std::vector<std::string> refused_navigations();

// The page fetches `path` from its own origin through the scheme handler.
void fetch(const std::string& path);
// The page's bridge calls `method`; the id the call travels under, or nothing
// when the page has no bridge (no such user script at document start).
std::optional<std::uint64_t> invoke(const std::string& method, const nlohmann::json& params);
// Posts a raw message on `channel` in the page's world from `poster`; false
// when no handler is registered there (the page's script would throw).
bool post_message(const std::string& channel, const std::string& body, const Poster& poster);
// The user activates a link; `new_window` for one with target=_blank.
void click_link(const std::string& url, bool new_window);
// window.open(url), from a click handler or not.
void window_open(const std::string& url, bool user_gesture);

}  // namespace vantel::test::webkit
