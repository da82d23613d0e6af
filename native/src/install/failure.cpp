/*
 * Turns a failure kind into the lowercase word the status JSON carries.
 */
#include "install/failure.hpp"

namespace vantel::install {

std::string_view failure_kind_name(FailureKind kind) {
  switch (kind) {
    case FailureKind::Network:
      return "network";
    case FailureKind::Server:
      return "server";
    case FailureKind::Space:
      return "space";
    case FailureKind::Signature:
      return "signature";
    case FailureKind::Permission:
      return "permission";
    case FailureKind::PromptCancelled:
      return "prompt_cancelled";
    // Other shares the return below the switch with values outside the enumerators, so the name is
    // never empty.
    case FailureKind::Other:
      break;
  }
  return "other";
}

}  // namespace vantel::install
