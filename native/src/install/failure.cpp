#include "install/failure.hpp"

#include <cerrno>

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
    case FailureKind::Publisher:
      return "publisher";
    case FailureKind::Permission:
      return "permission";
    case FailureKind::PromptCancelled:
      return "prompt_cancelled";
    case FailureKind::Unavailable:
      return "unavailable";
    case FailureKind::Damaged:
      return "damaged";
    case FailureKind::LaunchFailed:
      return "launch_failed";
    case FailureKind::SecureConnection:
      return "secure_connection";
    case FailureKind::Proxy:
      return "proxy";
    case FailureKind::ProxySignIn:
      return "proxy_sign_in";
    case FailureKind::Cancelled:
      return "cancelled";
    case FailureKind::ReadOnly:
      return "read_only";
    case FailureKind::Other:
      break;
  }
  return "other";
}

FailureKind failure_kind_of_errno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return FailureKind::Space;
    case EACCES:
    case EPERM:
    case EROFS:
      return FailureKind::Permission;
    default:
      return FailureKind::Other;
  }
}

}  // namespace vantel::install
