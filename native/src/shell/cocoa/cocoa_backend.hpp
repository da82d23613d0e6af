#pragma once
#import <AppKit/AppKit.h>
#include <vector>

#include "shell/backend.hpp"
#include "shell/cocoa/objc_ref.hpp"

@class VantelAppDelegate;
@class VantelAssetSchemeHandler;

namespace vantel::shell::cocoa {

class CocoaWindow;

// AppKit and WKWebView behind the shell's backend interface. Created once on
// the main thread and kept until the process ends. Main thread only, except post().
class CocoaBackend final : public Backend {
 public:
  CocoaBackend();

  void post(std::function<void()> task) override;
  Result<void> prepare(std::span<const unsigned char> window_icon_png, const AssetTable& assets) override;
  Result<std::unique_ptr<NativeWindow>> create_window(const NativeWindowSpec& spec, WindowSink& sink) override;
  Result<void> open_external(std::string_view url) override;
  void run_loop() override;
  void quit() override;
  void set_finish(std::function<void()> finish) override;
  void set_exit_pending(std::function<bool()> pending) override;

  // The application is asked to quit: every live window closes now, through
  // its close button's path (hooks included). True when the answer must wait
  // (NSTerminateLater): a window is still there or a copy or an install holds
  // the exit; the loop runs on and the answer is yes once neither remains.
  bool termination_requested();
  // The waiting answer's check, from its timer.
  void termination_check();
  // AppKit is about to end the process: the shell's end runs instead.
  void finish();
  // A window that is closed or destroyed leaves the list.
  void forget(CocoaWindow* window);

 private:
  ObjcRef<VantelAppDelegate> m_delegate;  // NSApp holds its delegate weakly
  ObjcRef<VantelAssetSchemeHandler> m_assets;
  std::vector<CocoaWindow*> m_windows;
  std::function<void()> m_finish;
  std::function<bool()> m_exit_pending;
  bool m_closing_for_termination = false;  // inside termination_requested()
  bool m_termination_waits = false;        // NSTerminateLater answered, yes not yet
  ObjcRef<NSTimer> m_termination_timer;
};

// Brings the application to the front (macOS 14 limits the older call).
void activate_application();

}  // namespace vantel::shell::cocoa
