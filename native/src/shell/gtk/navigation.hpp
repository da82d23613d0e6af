#pragma once
#include <string_view>

#include <webkit2/webkit2.h>

#include "platform/result.hpp"

namespace vantel::shell::gtk {

// The web view's "decide-policy" answer: navigations stay on the page's origin.
// A link click that leads elsewhere is refused and, with `open_links`, an
// http, https, mailto or tel address goes to the system's handler instead.
gboolean decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, bool open_links);

// Hands `url` to `xdg-open` (found on PATH) without waiting for it. The caller
// has checked the scheme.
Result<void> open_external(std::string_view url);

}  // namespace vantel::shell::gtk
