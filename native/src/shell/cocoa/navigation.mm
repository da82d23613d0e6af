#include "shell/cocoa/navigation.hpp"

#include <string>

#include "shell/cocoa/objc_ref.hpp"

namespace {

vantel::shell::NavigationKind kind_of(WKNavigationAction* action) {
  return [action navigationType] == WKNavigationTypeLinkActivated ? vantel::shell::NavigationKind::LinkClicked
                                                                  : vantel::shell::NavigationKind::Other;
}

bool ask(vantel::shell::WindowSink* sink, WKNavigationAction* action, bool new_window) {
  if (sink == nullptr) return false;
  NSURL* url = [[action request] URL];
  try {
    return sink->navigation_allowed(vantel::shell::cocoa::utf8_of([url absoluteString]), kind_of(action), new_window);
  } catch (...) {
    return false;
  }
}

}  // namespace

@implementation VantelNavigationDelegate

- (instancetype)initWithSink:(vantel::shell::WindowSink*)sink {
  self = [super init];
  if (self != nil) m_sink = sink;
  return self;
}

- (void)detach {
  m_sink = nullptr;
}

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)action
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  (void)webView;
  // A link with a target other than this view asks for a new window.
  const bool new_window = [action targetFrame] == nil;
  const bool allowed = ask(m_sink, action, new_window);
  decisionHandler(allowed && !new_window ? WKNavigationActionPolicyAllow : WKNavigationActionPolicyCancel);
}

// window.open() arrives here without a navigation decision first.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)action
                    windowFeatures:(WKWindowFeatures*)features {
  (void)webView;
  (void)configuration;
  (void)features;
  ask(m_sink, action, true);
  return nil;
}

// The page's process died (memory pressure, a crash): show the page again
// instead of an empty window.
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  if (m_sink != nullptr) [webView reload];
}

@end
