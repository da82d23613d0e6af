#include "shell/cocoa/web_window.hpp"

#include "shell/cocoa/asset_scheme.hpp"
#include "shell/cocoa/cocoa_backend.hpp"
#include "shell/cocoa/main_loop.hpp"
#include "shell/cocoa/navigation.hpp"
#include "shell/cocoa/page_bridge.hpp"
#include "shell/first_frame.hpp"
#include "shell/page_protocol.hpp"

namespace vantel::shell::cocoa {

namespace {

// The bridge's channel, the name bridge.js posts to.
NSString* bridge_channel() { return @"vantel"; }

WKContentWorld* first_frame_world() { return [WKContentWorld worldWithName:ns_string(kFirstFrameWorld)]; }

NSColor* colour_of(std::uint32_t rgb) {
  return [NSColor colorWithSRGBRed:((rgb >> 16) & 0xff) / 255.0
                             green:((rgb >> 8) & 0xff) / 255.0
                              blue:(rgb & 0xff) / 255.0
                             alpha:1.0];
}

NSWindowStyleMask style_for(const WindowConfig& config) {
  if (!config.decorations) return NSWindowStyleMaskBorderless;
  NSWindowStyleMask style = NSWindowStyleMaskTitled;
  if (config.closable) style |= NSWindowStyleMaskClosable;
  if (config.minimizable) style |= NSWindowStyleMaskMiniaturizable;
  if (config.resizable) style |= NSWindowStyleMaskResizable;
  return style;
}

}  // namespace

CocoaWindow::CocoaWindow(CocoaBackend& backend, WindowSink& sink) : m_backend(backend), m_sink(sink) {}

Result<std::unique_ptr<CocoaWindow>> CocoaWindow::create(CocoaBackend& backend, const NativeWindowSpec& spec,
                                                         WindowSink& sink, VantelAssetSchemeHandler* assets) {
  std::unique_ptr<CocoaWindow> window(new CocoaWindow(backend, sink));
  if (auto built = window->build(spec, assets); !built) return std::unexpected(built.error());
  return window;
}

Result<void> CocoaWindow::build(const NativeWindowSpec& spec, VantelAssetSchemeHandler* assets) {
  const WindowConfig& config = spec.config;
  m_paint_probe = spec.paint_probe;
  NSURL* start = [NSURL URLWithString:ns_string(spec.start_url)];
  if (start == nil) return fail("the page address " + spec.start_url + " cannot be read");

  auto configuration = ObjcRef<WKWebViewConfiguration>::adopt([[WKWebViewConfiguration alloc] init]);
  [configuration.get() setURLSchemeHandler:assets forURLScheme:ns_string(kAppScheme)];
  [[configuration.get() preferences] setJavaScriptCanOpenWindowsAutomatically:NO];
  m_content = ObjcRef<WKUserContentController>::retain([configuration.get() userContentController]);
  WKUserContentController* content = m_content.get();
  auto script =
      ObjcRef<WKUserScript>::adopt([[WKUserScript alloc] initWithSource:ns_string(spec.bridge_script)
                                                          injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                                       forMainFrameOnly:YES]);
  [content addUserScript:script.get()];
  m_bridge = ObjcRef<VantelPageBridge>::adopt([[VantelPageBridge alloc] initWithSink:&m_sink]);
  [content addScriptMessageHandler:m_bridge.get() name:bridge_channel()];
  m_window_delegate = ObjcRef<VantelWindowDelegate>::adopt([[VantelWindowDelegate alloc] initWithOwner:this]);
  if (config.visible) {
    auto watcher =
        ObjcRef<WKUserScript>::adopt([[WKUserScript alloc] initWithSource:ns_string(kFirstFrameScript)
                                                            injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                                         forMainFrameOnly:YES
                                                           inContentWorld:first_frame_world()]);
    [content addUserScript:watcher.get()];
    [content addScriptMessageHandler:m_window_delegate.get()
                        contentWorld:first_frame_world()
                                name:ns_string(kFirstFrameChannel)];
    m_revealed = false;
  }

  const NSRect frame = NSMakeRect(0, 0, config.width, config.height);
  m_view = ObjcRef<WKWebView>::adopt([[WKWebView alloc] initWithFrame:frame configuration:configuration.get()]);
  m_navigation = ObjcRef<VantelNavigationDelegate>::adopt([[VantelNavigationDelegate alloc] initWithSink:&m_sink]);
  [m_view.get() setNavigationDelegate:m_navigation.get()];
  [m_view.get() setUIDelegate:m_navigation.get()];
  // Pinch zoom goes with the zoom shortcuts.
  [m_view.get() setAllowsMagnification:config.zoom_hotkeys_enabled ? YES : NO];
  // What shows until the page paints over it: the page's own colour, not white.
  [m_view.get() setUnderPageBackgroundColor:colour_of(config.background_rgb)];

  m_window = ObjcRef<NSWindow>::adopt([[NSWindow alloc] initWithContentRect:frame
                                                                  styleMask:style_for(config)
                                                                    backing:NSBackingStoreBuffered
                                                                      defer:NO]);
  NSWindow* window = m_window.get();
  [window setReleasedWhenClosed:NO];
  [window setBackgroundColor:colour_of(config.background_rgb)];
  [window setTitle:ns_string(config.title)];
  // NSAccessibility's label (macOS 10.10); GNUstep's NSWindow has none.
  if (!config.accessible_name.empty() && [window respondsToSelector:@selector(setAccessibilityLabel:)])
    [window setAccessibilityLabel:ns_string(config.accessible_name)];
  [window setContentView:m_view.get()];
  // Keys reach the page from the start, not only after a first click.
  [window makeFirstResponder:m_view.get()];
  if (!config.resizable) {
    [window setCollectionBehavior:[window collectionBehavior] | NSWindowCollectionBehaviorFullScreenNone];
  }
  [[window standardWindowButton:NSWindowZoomButton] setEnabled:config.resizable && config.maximizable];
  if (config.always_on_top) [window setLevel:NSFloatingWindowLevel];
  [window setDelegate:m_window_delegate.get()];
  [window center];
  m_alive = true;

  [m_view.get() loadRequest:[NSURLRequest requestWithURL:start]];
  if (config.visible) {
    if (!m_revealed) {
      // Ordered in but transparent until the first frame: a window that is
      // not on screen may not render one.
      [window setAlphaValue:0.0];
      std::weak_ptr<CocoaWindow*> token = m_token;
      post_to_main_after(config.first_frame_wait, [token] {
        if (auto self = token.lock()) (*self)->reveal();
      });
    }
    if (config.focused) {
      [window makeKeyAndOrderFront:nil];
      activate_application();
    } else {
      [window orderFront:nil];
    }
  }
  // AppKit may ignore both for a window that is not on screen yet.
  if (config.resizable && config.maximized) [window zoom:nil];
  if (config.resizable && config.fullscreen) [window toggleFullScreen:nil];
  return {};
}

CocoaWindow::~CocoaWindow() {
  m_backend.forget(this);
  if (m_alive) {
    m_alive = false;
    detach();
    [m_window.get() close];
  }
  // This may run inside the window's own close notification, with the
  // delegate on the stack: the releases wait for the autorelease pool.
  m_window_delegate.release_later();
  m_navigation.release_later();
  m_bridge.release_later();
  m_content.release_later();
  m_view.release_later();
  m_window.release_later();
}

void CocoaWindow::first_frame() {
  if (m_first_frame_seen) return;  // a reload after a crashed web process posts again
  m_first_frame_seen = true;
  if (m_paint_probe) note_first_frame();
  reveal();
}

void CocoaWindow::reveal() {
  if (m_revealed || !m_alive) return;
  m_revealed = true;
  [m_window.get() setAlphaValue:1.0];
  if (m_paint_probe) note_window_shown();
}

void CocoaWindow::detach() {
  [m_bridge.get() detach];
  [m_navigation.get() detach];
  [m_window_delegate.get() detach];
  [m_content.get() removeScriptMessageHandlerForName:bridge_channel()];
  [m_content.get() removeScriptMessageHandlerForName:ns_string(kFirstFrameChannel) contentWorld:first_frame_world()];
  [m_view.get() setNavigationDelegate:nil];
  [m_view.get() setUIDelegate:nil];
  [m_view.get() stopLoading];
  [m_window.get() setDelegate:nil];
}

void CocoaWindow::evaluate(const std::string& script) {
  if (!m_alive) return;
  [m_view.get() evaluateJavaScript:ns_string(script) completionHandler:nil];
}

std::string CocoaWindow::page_url() const {
  if (!m_view) return {};
  return utf8_of([[m_view.get() URL] absoluteString]);
}

WindowFacts CocoaWindow::facts() const {
  WindowFacts facts;
  if (!m_alive) return facts;
  NSWindow* window = m_window.get();
  const NSWindowStyleMask style = [window styleMask];
  const NSSize inner = [[window contentView] frame].size;
  const NSSize outer = [window frame].size;
  facts.inner_width = inner.width;
  facts.inner_height = inner.height;
  facts.outer_width = outer.width;
  facts.outer_height = outer.height;
  facts.scale = [window backingScaleFactor];
  facts.title = utf8_of([window title]);
  facts.focused = [window isKeyWindow];
  facts.visible = [window isVisible];
  facts.enabled = true;
  facts.decorated = (style & NSWindowStyleMaskTitled) != 0;
  facts.resizable = (style & NSWindowStyleMaskResizable) != 0;
  facts.closable = (style & NSWindowStyleMaskClosable) != 0;
  facts.maximized = facts.resizable && [window isZoomed];
  facts.minimized = [window isMiniaturized];
  facts.fullscreen = (style & NSWindowStyleMaskFullScreen) != 0;
  facts.always_on_top = [window level] > NSNormalWindowLevel;
  return facts;
}

void CocoaWindow::toggle_maximize() {
  // Zoom is off for a window of fixed size.
  if (m_alive && ([m_window.get() styleMask] & NSWindowStyleMaskResizable) != 0) [m_window.get() zoom:nil];
}

void CocoaWindow::close() {
  // Later on the main loop, like the user's close: the caller may be inside a
  // sink call of this very window.
  std::weak_ptr<CocoaWindow*> token = m_token;
  post_to_main([token] { close_through_hooks(token); });
}

void CocoaWindow::close_through_hooks(const std::weak_ptr<CocoaWindow*>& token) {
  CocoaWindow* window = nullptr;
  if (auto self = token.lock(); self && (*self)->m_alive) window = *self;
  if (window == nullptr) return;
  // No strong reference is held across the hooks, so the check below sees
  // this object go if a hook destroys it.
  window->close_requested();
  // -close skips windowShouldClose:, so the request above is the only one.
  if (!token.expired() && window->m_alive) [window->m_window.get() close];
}

void CocoaWindow::close_requested() { report(WindowEvent::CloseRequested); }

void CocoaWindow::closed() {
  if (!m_alive) return;
  m_alive = false;
  detach();
  m_backend.forget(this);
  // The shell may destroy this object inside the call: nothing follows it.
  m_sink.destroyed();
}

void CocoaWindow::report(WindowEvent event) {
  if (!m_alive) return;
  try {
    m_sink.window_event(event);
  } catch (...) {
    // Nothing may unwind into AppKit.
  }
}

}  // namespace vantel::shell::cocoa

using vantel::shell::WindowEvent;

@implementation VantelWindowDelegate

- (instancetype)initWithOwner:(vantel::shell::cocoa::CocoaWindow*)owner {
  self = [super init];
  if (self != nil) m_owner = owner;
  return self;
}

- (void)detach {
  m_owner = nullptr;
}

- (BOOL)windowShouldClose:(NSWindow*)sender {
  (void)sender;
  if (m_owner != nullptr) m_owner->close_requested();
  return YES;  // the hooks never keep the window open
}

- (void)windowWillClose:(NSNotification*)notification {
  (void)notification;
  if (m_owner != nullptr) m_owner->closed();
}

- (void)windowDidBecomeKey:(NSNotification*)notification {
  (void)notification;
  if (m_owner != nullptr) m_owner->report(WindowEvent::Focused);
}

- (void)windowDidResignKey:(NSNotification*)notification {
  (void)notification;
  if (m_owner != nullptr) m_owner->report(WindowEvent::Unfocused);
}

- (void)windowDidMove:(NSNotification*)notification {
  (void)notification;
  if (m_owner != nullptr) m_owner->report(WindowEvent::Moved);
}

- (void)windowDidResize:(NSNotification*)notification {
  (void)notification;
  if (m_owner != nullptr) m_owner->report(WindowEvent::Resized);
}

// The first-frame watcher's channel.
- (void)userContentController:(WKUserContentController*)controller didReceiveScriptMessage:(WKScriptMessage*)message {
  (void)controller;
  (void)message;
  if (m_owner != nullptr) m_owner->first_frame();
}

@end
