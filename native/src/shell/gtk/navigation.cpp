/*
 * Passes navigation questions from WebKit to the sink and turns its yes or no into a policy
 * decision, and starts `xdg-open` for addresses meant for other programs. The two functions share
 * no state.
 */
#include "shell/gtk/navigation.hpp"

#include <string>

#include "shell/gtk/glib_ptr.hpp"

namespace vantel::shell::gtk {

gboolean decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, WindowSink& sink) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses: the default handling
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  auto* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto kind = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED
                        ? NavigationKind::LinkClicked
                        : NavigationKind::Other;
  if (sink.navigation_allowed(uri ? uri : "", kind, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
    // The decision is answered here in both branches, so TRUE has to follow: it tells WebKit to
    // skip its default handling.
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

Result<void> open_external(std::string_view url) {
  std::string address(url);
  char program[] = "xdg-open";
  char* argv[] = {program, address.data(), nullptr};
  GErrorPtr error;
  // No shell is involved: the address reaches the program as one argument, with spaces or &
  // intact. Success means only that the process started; its exit status is not seen.
  if (!g_spawn_async(
          nullptr, argv, nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
          nullptr, nullptr, nullptr, error_out(error))) {
    std::string text = error ? error->message : "xdg-open could not be started";
    return fail(text);
  }
  return {};
}

}  // namespace vantel::shell::gtk
