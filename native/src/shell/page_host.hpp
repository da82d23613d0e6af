#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/backend.hpp"
#include "shell/context.hpp"
#include "shell/registrations.hpp"

namespace vantel::shell {

// The window a page call came from, as the page's calls see it. label, emit
// and close are safe from any thread; the rest is main thread only.
class PageWindow : public Window {
 public:
  // The native window; only while the window is alive.
  virtual NativeWindow& native() const = 0;
  virtual const WindowConfig& config() const = 0;
  // Runs a script in the page; does nothing once the window is gone.
  virtual void evaluate(const std::string& script) = 0;
};

// What the page's calls (page_bridge, shell_operations) use of the running
// application, so that they do not depend on the registry that delivers them.
// Main thread only, except backend().
class PageHost {
 public:
  virtual Backend& backend() const = 0;
  virtual const Context& context() const = 0;
  virtual const Registrations& registrations() const = 0;
  virtual std::shared_ptr<const ManagedState> state() const = 0;
  // nullptr when no window has that label (or it is gone).
  virtual WindowPtr get_window(std::string_view label) const = 0;
  virtual std::vector<WindowPtr> live_windows() const = 0;

 protected:
  ~PageHost() = default;
};

}  // namespace vantel::shell
