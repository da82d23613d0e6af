#pragma once
#include <string_view>
#include <webkit2/webkit2.h>

#include "platform/result.hpp"
#include "shell/backend.hpp"

namespace vantel::shell::gtk {

// The web view's "decide-policy" answer for navigations and new-window
// requests, as `sink` decides; responses get the default handling.
gboolean decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, WindowSink& sink);

// Hands `url` to `xdg-open` (found on PATH) without waiting for it. The caller
// has checked the scheme.
Result<void> open_external(std::string_view url);

}  // namespace vantel::shell::gtk
