#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantel::install {

// Why a step of the flow failed, as the page groups it: what the user can do
// about it differs (wait for the network, free some space, ...). Decided where
// the error arises.
enum class FailureKind {
  Network,          // the user's connection: no name lookup, no route, no connection in time
  Server,           // the vendor's side: an error reply, refused or broken off
  Unavailable,      // the package host answered 4xx: the download is gone
  Space,            // the destination's volume has no room
  Signature,        // a code or package signature was refused: the file may have been damaged
  Publisher,        // unsigned, or signed by another team or publisher: a fresh download cannot help
  Permission,       // the destination cannot be written by this account
  PromptCancelled,  // the user closed the administrator prompt
  Damaged,          // the downloaded image does not attach
  LaunchFailed,     // installed, but `open` failed
  // The server's certificate could not be verified: the clock, security
  // software or a network that inspects encrypted traffic.
  SecureConnection,
  // The configured proxy cannot be reached or refuses the connection.
  Proxy,
  // The configured proxy asks for a sign-in (407).
  ProxySignIn,
  Other,
  Cancelled,  // the installer window closed: nothing more was started; never shown as a failure
  ReadOnly    // the destination's volume is read-only: no password helps
};

// "network", "server", "unavailable", "space", "signature", "publisher", "permission",
// "prompt_cancelled", "damaged", "launch_failed", "secure_connection", "proxy",
// "proxy_sign_in", "other", "cancelled", "read_only".
std::string_view failure_kind_name(FailureKind kind);

// Space for ENOSPC and EDQUOT, Permission for EACCES, EPERM and EROFS, else
// Other. Only for the file that read the error number.
FailureKind failure_kind_of_errno(int error);

struct Failure {
  FailureKind kind = FailureKind::Other;
  std::optional<std::uint64_t> needed_bytes;  // for Space, when known
  std::optional<std::uint64_t> free_bytes;    // for Space, when known
  // The step the user asked to be done again failed again ("Open Vantel").
  bool repeated = false;

  bool operator==(const Failure&) const = default;
};

// An error text of the flow, exact to the byte, with its classification beside it.
struct FlowError {
  std::string text;
  Failure failure;
  // LaunchFailed: the application that is in place but did not open, for "Open Vantel".
  std::filesystem::path installed_app;
  // A failed download: the share of the package in the file (percent), which
  // the fail report carries whatever the page was last shown.
  std::optional<double> package_share;
};
template <class T>
using FlowResult = std::expected<T, FlowError>;

inline std::unexpected<FlowError> flow_fail(std::string text, FailureKind kind = FailureKind::Other) {
  return std::unexpected(FlowError{std::move(text), Failure{.kind = kind}, {}, std::nullopt});
}

// The same error, its text after `prefix`.
inline std::unexpected<FlowError> prefixed(std::string_view prefix, FlowError error) {
  error.text.insert(0, prefix);
  return std::unexpected(std::move(error));
}

}  // namespace vantel::install
