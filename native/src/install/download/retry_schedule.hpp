#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "install/failure.hpp"
#include "install/install_state.hpp"
#include "platform/clock.hpp"
#include "platform/http_client.hpp"

namespace vantel::install {

// A fault of the request that may mend by itself: refused, unreachable,
// unresolved, timed out, stalled or broken part-way, the proxy out of reach;
// never one that a sink stopped (stage Aborted), a certificate, a proxy's
// sign-in or a refused redirect.
bool is_transient(const platform::HttpError& error);
// 408, 429 and 5xx: the server asks to be tried again.
bool is_transient_status(int status);

// Network when the user's connection never reached the host (no name lookup,
// no route, no connection within the connect limit); Server once the host was
// reached (refused, the overall limit passed, stalled, broken off, TLS, a
// refused redirect); SecureConnection for a certificate that cannot be
// verified; Proxy and ProxySignIn for the configured proxy; Other for an
// address that cannot be parsed and any other fault.
FailureKind failure_kind_of(const platform::HttpError& error);
// NameLookup for a name that did not resolve, Break for a connection reset,
// closed or silent part-way, else Other.
RetryReason retry_reason_of(const platform::HttpError& error);

// The wait a Retry-After header asks for, when it was sent and is usable.
std::optional<std::chrono::seconds> retry_after_of(std::optional<std::string_view> value);

// The log line of one retry: what is retried, the attempt that follows, the
// pause, the byte it resumes from (downloads only) and the cause.
std::string retry_line(std::string_view what, const RetryWait& wait, std::chrono::milliseconds pause, bool resumes,
                       std::string_view cause);

// Waits `pause` on `clock`, keeping `state`'s retry wait and its whole seconds
// left up to date, and clears it at the end.
void wait_for_next_attempt(std::chrono::milliseconds pause, RetryWait wait, InstallState& state,
                           platform::Clock& clock);

}  // namespace vantel::install
