#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vantel::install {

// Why a step of the flow failed, as the page groups it: what the user can do
// about it differs (wait for the network, free some space, ...).
enum class FailureKind {
  Network,      // the user's connection: no name lookup, no route, no connection in time
  Server,       // the vendor's side: an error reply, refused or broken off
  Unavailable,  // the package host answered 4xx: the download is gone
  Space,
  Signature,
  Permission,
  PromptCancelled,
  Damaged,       // the downloaded image does not attach
  LaunchFailed,  // installed, but `open` failed
  Other
};

// "network", "server", "unavailable", "space", "signature", "permission",
// "prompt_cancelled", "damaged", "launch_failed", "other".
std::string_view failure_kind_name(FailureKind kind);

// Space for ENOSPC and EDQUOT, Permission for EACCES, EPERM and EROFS, else Other.
FailureKind failure_kind_of_errno(int error);

struct Failure {
  FailureKind kind = FailureKind::Other;
  std::optional<std::uint64_t> needed_bytes;  // for Space, when known
  std::optional<std::uint64_t> free_bytes;    // for Space, when known

  bool operator==(const Failure&) const = default;
};

// An error text of the flow, exact to the byte, with its classification beside it.
struct FlowError {
  std::string text;
  Failure failure;
};
template <class T>
using FlowResult = std::expected<T, FlowError>;

inline std::unexpected<FlowError> flow_fail(std::string text, FailureKind kind) {
  return std::unexpected(FlowError{std::move(text), Failure{kind, std::nullopt, std::nullopt}});
}

}  // namespace vantel::install
