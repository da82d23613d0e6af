#include "shell/cocoa/page_bridge.hpp"

#include <string>

#include "shell/cocoa/objc_ref.hpp"
#include "shell/page_protocol.hpp"

namespace {

// True when `origin` is exactly the page's origin (scheme, host, no port).
bool is_page_origin(WKSecurityOrigin* origin) {
  using vantel::shell::cocoa::utf8_of;
  if (origin == nil || [origin port] != 0) return false;
  return vantel::shell::is_app_origin(utf8_of([origin protocol]) + "://" + utf8_of([origin host]));
}

}  // namespace

@implementation VantelPageBridge

- (instancetype)initWithSink:(vantel::shell::WindowSink*)sink {
  self = [super init];
  if (self != nil) m_sink = sink;
  return self;
}

- (void)detach {
  m_sink = nullptr;
}

- (void)userContentController:(WKUserContentController*)controller didReceiveScriptMessage:(WKScriptMessage*)message {
  (void)controller;
  if (m_sink == nullptr) return;
  WKFrameInfo* frame = [message frameInfo];
  if (frame == nil || ![frame isMainFrame] || !is_page_origin([frame securityOrigin])) return;
  id body = [message body];
  if (![body isKindOfClass:[NSString class]]) return;
  try {
    m_sink->page_message(vantel::shell::cocoa::utf8_of(static_cast<NSString*>(body)));
  } catch (...) {
    // Nothing may unwind into WebKit; the page's call stays unanswered.
  }
}

@end
