#include "shell/cocoa/cocoa_backend.hpp"

#include <algorithm>
#include <string>

#include "platform/preferred_languages.hpp"
#include "shell/cocoa/app_delegate.hpp"
#include "shell/cocoa/app_menu.hpp"
#include "shell/cocoa/asset_scheme.hpp"
#include "shell/cocoa/gui_session.hpp"
#include "shell/cocoa/main_loop.hpp"
#include "shell/cocoa/web_window.hpp"

namespace vantel::shell::cocoa {

namespace {

// The bundle's display name (CFBundleName is a 15-character short form) when
// the program runs from its bundle, else the process name.
NSString* application_name() {
  for (NSString* key in @[ @"CFBundleDisplayName", @"CFBundleName" ]) {
    id name = [[NSBundle mainBundle] objectForInfoDictionaryKey:key];
    if ([name isKindOfClass:[NSString class]] && [static_cast<NSString*>(name) length] > 0) return name;
  }
  return [[NSProcessInfo processInfo] processName];
}

bool runs_from_bundle_with_icon() {
  return [[NSBundle mainBundle] objectForInfoDictionaryKey:@"CFBundleIconFile"] != nil;
}

}  // namespace

CocoaBackend::CocoaBackend() {
  [NSApp setActivationPolicy:NSApplicationActivationPolicyRegular];
  m_delegate = ObjcRef<VantelAppDelegate>::adopt([[VantelAppDelegate alloc] initWithBackend:this]);
  [NSApp setDelegate:m_delegate.get()];
  // In the page's language, so that a menu is not in two (AppKit words its own items
  // in the localization it picked from the same preferred list).
  install_app_menu(application_name(), menu_titles(choose_page_language(platform::preferred_languages())));
}

void CocoaBackend::post(std::function<void()> task) { post_to_main(std::move(task)); }

// The entry points below may run before the event loop does, where no
// autorelease pool exists yet: each brings its own.

Result<void> CocoaBackend::prepare(std::span<const unsigned char> window_icon_png, const AssetTable& assets) {
  @autoreleasepool {
    m_assets = ObjcRef<VantelAssetSchemeHandler>::adopt([[VantelAssetSchemeHandler alloc] initWithTable:&assets]);
    // macOS windows carry no icon; the bundle's icon.icns is the Dock's. Only a
    // program run outside its bundle shows the compiled-in one there.
    if (!window_icon_png.empty() && !runs_from_bundle_with_icon()) {
      NSData* bytes = [NSData dataWithBytes:window_icon_png.data() length:window_icon_png.size()];
      auto image = ObjcRef<NSImage>::adopt([[NSImage alloc] initWithData:bytes]);
      if (!image) return fail("the window icon cannot be read: unreadable image");
      [NSApp setApplicationIconImage:image.get()];
    }
    return {};
  }
}

Result<std::unique_ptr<NativeWindow>> CocoaBackend::create_window(const NativeWindowSpec& spec, WindowSink& sink) {
  if (!m_assets) return fail("the window shell was not prepared");
  @autoreleasepool {
    auto window = CocoaWindow::create(*this, spec, sink, m_assets.get());
    if (!window) return std::unexpected(window.error());
    m_windows.push_back(window->get());
    return std::unique_ptr<NativeWindow>(std::move(*window));
  }
}

Result<void> CocoaBackend::open_external(std::string_view url) {
  @autoreleasepool {
    NSURL* address = [NSURL URLWithString:ns_string(url)];
    if (address == nil) return fail("the address " + std::string(url) + " cannot be read");
    if (![[NSWorkspace sharedWorkspace] openURL:address]) {
      return fail("no application could open " + std::string(url));
    }
    return {};
  }
}

void CocoaBackend::run_loop() { [NSApp run]; }

void CocoaBackend::quit() {
  // The last window went inside a quit request: its answer follows.
  if (m_closing_for_termination) return;
  if (m_termination_waits) {
    termination_check();
    return;
  }
  [NSApp stop:nil];
  // stop: takes effect after the next event; this one makes it immediate.
  NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined
                                     location:NSZeroPoint
                                modifierFlags:0
                                    timestamp:0
                                 windowNumber:0
                                      context:nil
                                      subtype:0
                                        data1:0
                                        data2:0];
  [NSApp postEvent:wake atStart:NO];
}

void CocoaBackend::set_finish(std::function<void()> finish) { m_finish = std::move(finish); }

void CocoaBackend::set_exit_pending(std::function<bool()> pending) { m_exit_pending = std::move(pending); }

bool CocoaBackend::termination_requested() {
  if (m_termination_waits) return true;  // asked again while the first answer waits
  m_closing_for_termination = true;
  // Closing one window may end others: each is looked up afresh.
  std::vector<std::weak_ptr<CocoaWindow*>> windows;
  for (auto* window : m_windows) windows.push_back(window->token());
  for (const auto& window : windows) CocoaWindow::close_through_hooks(window);
  m_closing_for_termination = false;
  if (m_windows.empty() && !(m_exit_pending && m_exit_pending())) return false;
  // AppKit waits for the answer in its modal-panel mode; the timer fires there
  // as in the default mode, whatever the main dispatch queue does meanwhile.
  m_termination_waits = true;
  m_termination_timer = ObjcRef<NSTimer>::retain([NSTimer timerWithTimeInterval:0.1
                                                                         target:m_delegate.get()
                                                                       selector:@selector(terminationCheck:)
                                                                       userInfo:nil
                                                                        repeats:YES]);
  for (NSString* mode in @[ NSDefaultRunLoopMode, NSModalPanelRunLoopMode ]) {
    [[NSRunLoop currentRunLoop] addTimer:m_termination_timer.get() forMode:mode];
  }
  return true;
}

void CocoaBackend::termination_check() {
  if (!m_termination_waits || !m_windows.empty() || (m_exit_pending && m_exit_pending())) return;
  m_termination_waits = false;
  [m_termination_timer.get() invalidate];
  m_termination_timer.reset();
  // AppKit then ends the process through applicationWillTerminate:, which
  // finishes the shell's way; the copy or install it held for is done by now.
  [NSApp replyToApplicationShouldTerminate:YES];
}

void CocoaBackend::finish() {
  if (m_finish) m_finish();
}

void activate_application() {
  if (@available(macOS 14.0, *)) {
    [NSApp activate];
  } else {
    [NSApp activateIgnoringOtherApps:YES];
  }
}

void CocoaBackend::forget(CocoaWindow* window) { std::erase(m_windows, window); }

}  // namespace vantel::shell::cocoa

namespace vantel::shell {

Result<std::unique_ptr<Backend>> make_backend() {
  if (![NSThread isMainThread]) return fail("the window shell must start on the main thread");
  // Same text as the Linux backend's, so the fatal start-up line matches.
  if (!cocoa::gui_session_available()) return fail("cannot open a display");
  @autoreleasepool {
    [NSApplication sharedApplication];
    return std::unique_ptr<Backend>(std::make_unique<cocoa::CocoaBackend>());
  }
}

}  // namespace vantel::shell
