#pragma once
#include <memory>

#include "platform/result.hpp"
#include "shell/backend.hpp"
#include "shell/context.hpp"
#include "shell/registrations.hpp"

namespace vantel::shell {

// Assembles the application in the caller's order; then `run` hands the
// calling (main) thread to the backend's event loop.
class AppBuilder {
 public:
  template <class T>
  AppBuilder& manage(std::shared_ptr<T> value) {
    m_registrations.state->put(std::move(value));
    return *this;
  }
  AppBuilder& url_opener(UrlOpenerSettings settings = {});
  AppBuilder& setup(SetupHook hook);
  AppBuilder& invoke_handler(CommandDispatch dispatch);

  // Creates the windows of `context`, calls the setup hook and runs the event
  // loop. On success it never returns: when the last window is gone the
  // before-exit hook runs, output is flushed and the process ends with status
  // 0 without running destructors. Returns only the reason it could not start
  // (for example no display). `make` gives the window system's backend; the
  // default is the platform's, resolved where run is called.
  Result<void> run(Context context, BackendFactory make = make_backend);

 private:
  Registrations m_registrations;
};

}  // namespace vantel::shell
