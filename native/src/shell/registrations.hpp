#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/result.hpp"
#include "shell/invocation.hpp"
#include "shell/managed_state.hpp"
#include "shell/window.hpp"

namespace vantel::shell {

// Called on the main thread with every event of the window it is registered
// on. It cannot prevent a close: CloseRequested arrives while the window still
// exists, and the window goes away after the hooks return.
using WindowEventHook = std::function<void(WindowEvent)>;

// The running application, as the setup hook sees it. Main thread only.
class App {
 public:
  virtual ~App() = default;
  // nullptr when no window has that label (or it is gone).
  virtual WindowPtr get_window(std::string_view label) const = 0;
  // Fails when `window` is not a live window of this application.
  virtual Result<void> on_window_event(const WindowPtr& window, WindowEventHook hook) = 0;
  // Runs once on the main thread after the last window is gone, just before
  // the process ends with status 0. Worker threads are still running then, so
  // any wait inside must be bounded. A second call replaces the first.
  virtual void set_before_exit(std::function<void()> hook) = 0;
  // Any thread: true while work that the exit waits for is under way (a copy
  // into /Applications, a privileged install). A system's quit request then
  // waits for it with the main loop running instead of inside the before-exit
  // hook. A second call replaces the first.
  virtual void set_exit_pending(std::function<bool()> pending) = 0;
};

// Called once on the main thread after the configured windows exist, before
// any page call is delivered. An error ends start-up as a fatal failure.
using SetupHook = std::function<Result<void>(App&)>;

// Called on the main thread for every application command from the page.
// Returns false for a name it does not take; the shell then rejects the call
// with "command <name> not found". When it returns true the invocation must be
// answered, now or later from any thread.
using CommandDispatch = std::function<bool(Invocation)>;

// Opening addresses outside the page in the system's handler: the page's
// opener operations and the link handling of the web view.
struct UrlOpenerSettings {
  bool link_handling = true;
};

// What the builder collected; handed to the shell by AppBuilder::run.
struct Registrations {
  std::shared_ptr<ManagedState> state = std::make_shared<ManagedState>();
  std::optional<UrlOpenerSettings> url_opener;
  SetupHook setup;
  CommandDispatch dispatch;
};

}  // namespace vantel::shell
