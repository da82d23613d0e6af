/*
 * Sees to it that a command is answered at most once, and with an error if its responder goes away
 * unused. Responder forwards resolve, reject and its own destruction to a PendingCall, whose
 * m_settled flag, guarded by the mutex, lets the first answer win. dispatch_returned ends the
 * dispatch phase and picks the error if one is due.
 */
#include "shell/invocation.hpp"

namespace vantel::shell {

PendingCall::PendingCall(std::string command, Deliver deliver)
    : m_command(std::move(command)), m_deliver(std::move(deliver)) {}

bool PendingCall::settle(bool ok, nlohmann::json value) {
  Deliver deliver;
  {
    std::lock_guard lock(m_mutex);
    if (m_settled) return false;
    m_settled = true;
    deliver = std::move(m_deliver);
  }
  // Called outside the lock, so a callback that comes back to this object does not deadlock.
  if (deliver) deliver(ok, std::move(value));
  return true;
}

void PendingCall::responder_dropped() {
  {
    std::lock_guard lock(m_mutex);
    if (m_settled) return;
    // While the dispatch runs, its return value decides the error.
    if (m_dispatching) {
      m_dropped = true;
      return;
    }
  }
  settle(false, "command " + m_command + " ended without an answer");
}

void PendingCall::dispatch_returned(bool taken) {
  bool dropped;
  {
    std::lock_guard lock(m_mutex);
    m_dispatching = false;
    if (m_settled) return;
    dropped = m_dropped;
  }
  // A command that was taken and whose responder still lives gets no error: the call stays open
  // for a later answer.
  if (!taken) {
    settle(false, "command " + m_command + " not found");
  } else if (dropped) {
    settle(false, "command " + m_command + " ended without an answer");
  }
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (m_call) m_call->responder_dropped();
    m_call = std::move(other.m_call);
  }
  return *this;
}

Responder::~Responder() {
  if (m_call) m_call->responder_dropped();
}

void Responder::resolve(nlohmann::json value) {
  if (m_call) m_call->settle(true, std::move(value));
}

void Responder::reject(nlohmann::json error) {
  if (m_call) m_call->settle(false, std::move(error));
}

}  // namespace vantel::shell
