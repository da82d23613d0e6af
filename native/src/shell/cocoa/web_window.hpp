#pragma once
#import <AppKit/AppKit.h>
#import <WebKit/WebKit.h>
#include <memory>

#include "shell/backend.hpp"
#include "shell/cocoa/objc_ref.hpp"

@class VantelAssetSchemeHandler;
@class VantelNavigationDelegate;
@class VantelPageBridge;
@class VantelWindowDelegate;

namespace vantel::shell::cocoa {

class CocoaBackend;

// One NSWindow with its WKWebView. Main thread only. The NSWindow is kept
// (not released when closed) until this object goes, so nothing dangles while
// AppKit finishes the close.
class CocoaWindow final : public NativeWindow {
 public:
  static Result<std::unique_ptr<CocoaWindow>> create(CocoaBackend& backend, const NativeWindowSpec& spec,
                                                     WindowSink& sink, VantelAssetSchemeHandler* assets);
  ~CocoaWindow() override;

  void evaluate(const std::string& script) override;
  std::string page_url() const override;
  WindowFacts facts() const override;
  void toggle_maximize() override;
  void close() override;

  // Closes the window now, the close button's way: the close request through
  // the hooks, then the close. Nothing of a sink call may be on the stack.
  // `window` may be gone already, or go inside the hooks.
  static void close_through_hooks(const std::weak_ptr<CocoaWindow*>& window);
  std::weak_ptr<CocoaWindow*> token() const { return m_token; }

  // From the window's delegate.
  void close_requested();
  void closed();
  void report(WindowEvent event);
  // From the first-frame watcher's channel.
  void first_frame();

 private:
  // Out of line: the members' classes are only forward-declared here.
  CocoaWindow(CocoaBackend& backend, WindowSink& sink);
  Result<void> build(const NativeWindowSpec& spec, VantelAssetSchemeHandler* assets);
  void detach();
  void reveal();

  CocoaBackend& m_backend;
  WindowSink& m_sink;
  bool m_alive = false;
  bool m_revealed = true;  // false while a shown window waits, transparent, for its first frame
  bool m_first_frame_seen = false;
  bool m_paint_probe = false;
  // Posted tasks hold a weak reference: a task that runs after this object is
  // gone finds it expired.
  std::shared_ptr<CocoaWindow*> m_token = std::make_shared<CocoaWindow*>(this);
  ObjcRef<NSWindow> m_window;
  ObjcRef<WKWebView> m_view;
  // The view's configuration is handed out as a copy; this is the controller it uses.
  ObjcRef<WKUserContentController> m_content;
  ObjcRef<VantelWindowDelegate> m_window_delegate;
  ObjcRef<VantelNavigationDelegate> m_navigation;
  ObjcRef<VantelPageBridge> m_bridge;
};

}  // namespace vantel::shell::cocoa

// Forwards the NSWindow's notifications and the first-frame watcher's message
// to its CocoaWindow.
@interface VantelWindowDelegate : NSObject <NSWindowDelegate, WKScriptMessageHandler> {
  vantel::shell::cocoa::CocoaWindow* m_owner;  // nullptr once detached
}
- (instancetype)initWithOwner:(vantel::shell::cocoa::CocoaWindow*)owner;
- (void)detach;
@end
