#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/managed_state.hpp"
#include "shell/window.hpp"

namespace vantel::shell {

// The answer slot of one page call, shared by its Responder and the shell.
// The first answer wins; later ones are ignored. `deliver` is called at most
// once, on whichever thread answers, and must be safe from any thread.
class PendingCall {
 public:
  using Deliver = std::function<void(bool ok, nlohmann::json value)>;
  PendingCall(std::string command, Deliver deliver);

  // True when this call gave the answer.
  bool settle(bool ok, nlohmann::json value);
  // The responder went away without answering.
  void responder_dropped();
  // The dispatch returned; `taken` false means the command is not known.
  void dispatch_returned(bool taken);

 private:
  std::mutex m_mutex;
  std::string m_command;
  Deliver m_deliver;
  bool m_settled = false;
  bool m_dispatching = true;
  bool m_dropped = false;
};

// The means to answer one page call. Move-only; resolve and reject may be
// called from any thread. Dropping it unanswered rejects the call, so a page
// promise never waits forever.
class Responder {
 public:
  explicit Responder(std::shared_ptr<PendingCall> call) : m_call(std::move(call)) {}
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(nlohmann::json value);
  void reject(nlohmann::json error);

 private:
  std::shared_ptr<PendingCall> m_call;
};

// One application command called by the page. Move-only: move it into a
// worker thread to answer later.
class Invocation {
 public:
  Invocation(std::string command, nlohmann::json args, WindowPtr window, std::shared_ptr<const ManagedState> state,
             Responder responder)
      : m_command(std::move(command)),
        m_args(std::move(args)),
        m_window(std::move(window)),
        m_state(std::move(state)),
        m_responder(std::move(responder)) {}
  Invocation(Invocation&&) noexcept = default;
  Invocation& operator=(Invocation&&) noexcept = default;

  const std::string& command() const { return m_command; }
  const nlohmann::json& args() const { return m_args; }
  // The window whose page made the call.
  const WindowPtr& window() const { return m_window; }
  // A value registered with AppBuilder::manage; nullptr when there is none.
  template <class T>
  std::shared_ptr<T> state() const {
    return m_state ? m_state->get<T>() : nullptr;
  }

  void resolve(nlohmann::json value) { m_responder.resolve(std::move(value)); }
  void reject(nlohmann::json error) { m_responder.reject(std::move(error)); }

 private:
  std::string m_command;
  nlohmann::json m_args;
  WindowPtr m_window;
  std::shared_ptr<const ManagedState> m_state;
  Responder m_responder;
};

}  // namespace vantel::shell
