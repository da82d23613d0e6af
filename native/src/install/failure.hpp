#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vantel::install {

// Why a step of the flow failed, as the page groups it: what the user can do
// about it differs (wait for the network, free some space, ...).
enum class FailureKind { Network, Server, Space, Signature, Permission, PromptCancelled, Other };

// "network", "server", "space", "signature", "permission", "prompt_cancelled", "other".
std::string_view failure_kind_name(FailureKind kind);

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
