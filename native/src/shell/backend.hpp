#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "shell/context.hpp"
#include "shell/window.hpp"

namespace vantel::shell {

// The narrow surface a window-system backend provides. All policy (page-call
// routing, the origin check, the permission gate, the window registry, hooks,
// the exit rule) lives in the portable shell; a backend only creates native
// windows and reports what happens to them. Everything here runs on the main
// thread unless a comment says otherwise.

// What started a navigation in a web view.
enum class NavigationKind {
  LinkClicked,  // the user followed a link in the page
  Other,        // anything else: a script, a reload, a form
};

// A backend's window reports to the portable shell through this. The sink
// outlives the native window.
class WindowSink {
 public:
  virtual ~WindowSink() = default;
  // A message the page's bridge posted on the "vantel" channel, as text.
  virtual void page_message(std::string_view message) = 0;
  // True to let the web view go to `url`; false to refuse it. `new_window` is
  // a request for a new window (target=_blank, window.open). The shell opens
  // refused link targets in the system's handler itself.
  virtual bool navigation_allowed(std::string_view url, NavigationKind kind, bool new_window) = 0;
  // CloseRequested, Focused, Unfocused, Moved and Resized. A close request is
  // reported before the window goes; the shell never keeps a window open.
  virtual void window_event(WindowEvent event) = 0;
  // The native window is gone. Reported once, after which the shell makes no
  // further call on that NativeWindow except destroying it.
  virtual void destroyed() = 0;
};

// The answers to the page's window queries, read at one moment. Sizes are
// logical pixels; `scale` is the device pixels per logical pixel.
struct WindowFacts {
  double inner_width = 0;  // the web view's area
  double inner_height = 0;
  double outer_width = 0;  // the window with its frame
  double outer_height = 0;
  double scale = 1;
  std::string title;
  bool focused = false;
  bool visible = false;
  bool enabled = true;
  bool decorated = true;
  bool resizable = true;
  bool closable = true;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool always_on_top = false;
};

// One native top-level window with its web view, created by Backend::create_window.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  // Runs a script in the page; nothing comes back.
  virtual void evaluate(const std::string& script) = 0;
  // The page's current address; empty before the first load.
  virtual std::string page_url() const = 0;
  virtual WindowFacts facts() const = 0;
  virtual void toggle_maximize() = 0;
  // Closes the window like the user's close button: CloseRequested, then
  // destroyed(), both through the sink (possibly later on the main loop).
  virtual void close() = 0;
};

// What the shell hands to create_window.
struct NativeWindowSpec {
  const WindowConfig& config;      // size (inner, logical pixels), title and flags
  std::string start_url;           // an address on kAppOrigin
  std::string_view bridge_script;  // injected into the top frame at document start, before any page script
  bool paint_probe = false;        // the window logs the probe lines of shell/first_frame.hpp
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Any thread. Runs `task` on the main loop, in posting order. An exception
  // the task throws is dropped there. Tasks posted after quit() may never run.
  virtual void post(std::function<void()> task) = 0;
  // Once, before the first window: the default window icon (PNG bytes, may be
  // empty) and the asset table served under kAppScheme at kAppOrigin. The
  // table lives until the process ends.
  virtual Result<void> prepare(std::span<const unsigned char> window_icon_png, const AssetTable& assets) = 0;
  // Creates, loads and (per the config) shows one window. `sink` outlives it.
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const NativeWindowSpec& spec, WindowSink& sink) = 0;
  // Hands an http, https, mailto or tel address (the shell checked the scheme)
  // to the system's handler without waiting for it.
  virtual Result<void> open_external(std::string_view url) = 0;
  // Runs the main loop on the calling (main) thread until quit().
  virtual void run_loop() = 0;
  // Makes run_loop return once the current task is done.
  virtual void quit() = 0;
  // `finish` is what the shell does once the loop has ended: the before-exit
  // hook, then the exit with status 0; it does not return. A system that ends
  // the process from inside its loop instead of letting run_loop return (macOS
  // once a log-out's quit is answered) calls it there.
  virtual void set_finish(std::function<void()> finish) { (void)finish; }
  // `pending` tells whether work the exit waits for is still under way (see
  // App::set_exit_pending). A system whose quit request may wait for an answer
  // (macOS) waits for it with the loop running; others need not ask.
  virtual void set_exit_pending(std::function<bool()> pending) { (void)pending; }
};

// The platform's backend, one definition per system, chosen by the build.
// Fails when the window system is not reachable (for example no display).
Result<std::unique_ptr<Backend>> make_backend();
using BackendFactory = Result<std::unique_ptr<Backend>> (*)();

}  // namespace vantel::shell
