#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace vantel::shell {

// What the core sees of a window. Both operations may be called from any thread;
// the backend marshals them to its event loop. When the window is gone they
// return an error instead of failing silently.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  // Sends the named event with a JSON payload to the page.
  virtual Result<void> emit(std::string_view event, const nlohmann::json& payload) = 0;
  // Requests the window's close; it passes through the window-event hooks.
  virtual Result<void> close() = 0;
};

using WindowPtr = std::shared_ptr<Window>;

// Window events delivered to window-event hooks on the main thread.
enum class WindowEvent { CloseRequested, Destroyed, Focused, Unfocused, Moved, Resized };

}  // namespace vantel::shell
