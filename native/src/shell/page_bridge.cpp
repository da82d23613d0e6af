#include "shell/page_bridge.hpp"

#include <exception>

#include "shell/page_protocol.hpp"
#include "shell/shell_operations.hpp"

namespace vantel::shell {

namespace {

// Answers arrive from any thread; the page is only touched on the main thread.
PendingCall::Deliver answer_to(Backend& backend, const std::shared_ptr<PageWindow>& window, std::uint64_t id) {
  return [&backend, weak = std::weak_ptr<PageWindow>(window), id](bool ok, nlohmann::json value) {
    backend.post([weak, script = settle_script(id, ok, value)] {
      if (auto window = weak.lock()) window->evaluate(script);
    });
  };
}

void dispatch_command(PageHost& host, const std::shared_ptr<PageWindow>& window, PageCall call) {
  auto pending = std::make_shared<PendingCall>(call.method, answer_to(host.backend(), window, call.id));
  const auto& dispatch = host.registrations().dispatch;
  if (!dispatch) {
    pending->dispatch_returned(false);
    return;
  }
  bool taken = false;
  try {
    taken = dispatch(Invocation(call.method, std::move(call.params), window, host.state(), Responder(pending)));
  } catch (const std::exception& error) {
    pending->settle(false, "command " + call.method + " failed: " + error.what());
    taken = true;
  } catch (...) {
    pending->settle(false, "command " + call.method + " failed");
    taken = true;
  }
  pending->dispatch_returned(taken);
}

}  // namespace

void handle_page_message(PageHost& host, const std::shared_ptr<PageWindow>& window, std::string_view message) {
  if (!is_app_origin(window->native().page_url())) return;  // only our own page may call
  auto call = parse_page_call(message);
  if (!call) return;  // without an id there is nobody to answer

  if (!is_shell_operation(call->method)) {
    dispatch_command(host, window, std::move(*call));
    return;
  }
  auto answer = answer_to(host.backend(), window, call->id);
  if (!operation_allowed(host.context().allowed_operations, call->method)) {
    answer(false, call->method + " not allowed");
    return;
  }
  auto result = run_shell_operation(host, *window, call->method, call->params);
  if (result) {
    answer(true, std::move(*result));
  } else {
    answer(false, result.error());
  }
}

}  // namespace vantel::shell
