/*
 * Takes a message from the page through the origin check and parsing, then along one of two
 * routes. Shell operations are checked against the allowed list, run at once and answered from
 * their result; other methods go to the application's dispatch, which may answer later through a
 * Responder. Both routes answer through answer_to, which posts to the main loop, so even an
 * immediate answer reaches the page in a later loop turn.
 */
#include "shell/gtk/page_bridge.hpp"

#include <exception>

#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/shell_operations.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/page_protocol.hpp"

namespace vantel::shell::gtk {

namespace {

// Answers arrive from any thread; the page is only touched on the main thread.
PendingCall::Deliver answer_to(const std::shared_ptr<WebWindow>& window, std::uint64_t id) {
  // The weak reference keeps a late answer from prolonging the window's life; if the window is
  // gone, the answer is dropped. The script is built on the answering thread, so only text crosses
  // over.
  return [weak = std::weak_ptr<WebWindow>(window), id](bool ok, nlohmann::json value) {
    post_to_main([weak, script = settle_script(id, ok, value)] {
      if (auto window = weak.lock()) window->evaluate(script);
    });
  };
}

void dispatch_command(GtkApp& app, const std::shared_ptr<WebWindow>& window, PageCall call) {
  auto pending = std::make_shared<PendingCall>(call.method, answer_to(window, call.id));
  const auto& dispatch = app.registrations().dispatch;
  if (!dispatch) {
    pending->dispatch_returned(false);
    return;
  }
  bool taken = false;
  try {
    taken = dispatch(Invocation(call.method, std::move(call.params), window, app.state(), Responder(pending)));
  } catch (const std::exception& error) {
    // If the command answered before it threw, that first answer stands and this settle does
    // nothing.
    pending->settle(false, "command " + call.method + " failed: " + error.what());
    taken = true;
  } catch (...) {
    pending->settle(false, "command " + call.method + " failed");
    taken = true;
  }
  pending->dispatch_returned(taken);
}

}  // namespace

void handle_page_message(GtkApp& app, WebWindow& window, std::string_view message) {
  auto* uri = webkit_web_view_get_uri(window.web_view());
  if (uri == nullptr || !is_app_origin(uri)) return;  // only our own page may call
  auto call = parse_page_call(message);
  if (!call) return;  // without an id there is nobody to answer

  auto self = window.shared_from_this();
  if (!is_shell_operation(call->method)) {
    dispatch_command(app, self, std::move(*call));
    return;
  }
  auto answer = answer_to(self, call->id);
  if (!operation_allowed(app.context().allowed_operations, call->method)) {
    answer(false, call->method + " not allowed");
    return;
  }
  auto result = run_shell_operation(app, window, call->method, call->params);
  if (result) {
    answer(true, std::move(*result));
  } else {
    answer(false, result.error());
  }
}

}  // namespace vantel::shell::gtk
