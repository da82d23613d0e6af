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

  // The application is asked to quit: every live window closes like its close
  // button. True when the answer waits for them (NSTerminateLater); quit()
  // then answers yes once the last one is gone.
  bool termination_requested();
  // AppKit is about to end the process: the shell's end runs instead.
  void finish();
  // A window that is closed or destroyed leaves the list.
  void forget(CocoaWindow* window);

 private:
  ObjcRef<VantelAppDelegate> m_delegate;  // NSApp holds its delegate weakly
  ObjcRef<VantelAssetSchemeHandler> m_assets;
  std::vector<CocoaWindow*> m_windows;
  std::function<void()> m_finish;
  bool m_termination_waits = false;
};

// Brings the application to the front (macOS 14 limits the older call).
void activate_application();

}  // namespace vantel::shell::cocoa
