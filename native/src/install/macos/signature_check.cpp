#include "install/macos/signature_check.hpp"

#include <optional>
#include <string>
#include <vector>

#include "install/macos/tool_failure.hpp"
#include "install/macos/tool_run.hpp"
#include "platform/process.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

std::unexpected<FlowError> refused(std::string text, FailureKind kind = FailureKind::Signature) {
  return flow_fail(std::move(text), kind);
}

// Whose a refusal is, from the tool's own answer: the publisher's (unsigned,
// another team) or the file's (changed since it was signed, so a fresh
// download may pass).
using RefusalKind = FailureKind (*)(const platform::ExitStatus& status, std::string_view standard_error);

// codesign: 3 is a requirement (the Team ID pin) not met; an unsigned bundle
// fails with 1 and says so.
FailureKind codesign_refusal(const platform::ExitStatus& status, std::string_view standard_error) {
  if (status.exited && status.code == 3) return FailureKind::Publisher;
  if (status.exited && standard_error.find("code object is not signed at all") != std::string_view::npos)
    return FailureKind::Publisher;
  return FailureKind::Signature;
}

// spctl names its source: "no usable signature" for an unsigned package or one
// signed by anything but a Developer ID Installer certificate.
FailureKind spctl_refusal(const platform::ExitStatus& status, std::string_view standard_error) {
  if (status.exited && standard_error.find("no usable signature") != std::string_view::npos)
    return FailureKind::Publisher;
  return FailureKind::Signature;
}

FlowResult<void> run_check(std::string_view failure_prefix, const std::string& tool, std::vector<std::string> args,
                           const std::filesystem::path& subject, std::chrono::milliseconds limit,
                           RefusalKind refusal_kind) {
  const std::string prefix = std::string(failure_prefix) + platform::debug_quoted(subject.native()) + ": ";
  args.push_back(subject.native());
  auto run = platform::run_watched(tool, args, limit);
  if (!run) return refused(prefix + "无法运行 " + tool + ": " + run.error());
  if (run->timed_out) return refused(prefix + tool_timeout_text(tool, args, limit));
  if (!run->status.success())
    return refused(prefix + platform::describe_exit_status(run->status),
                   refusal_kind(run->status, run->standard_error));
  return {};
}

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A Team ID as Apple issues them: ten upper-case letters and digits.
bool is_valid_team_id(std::string_view team_id) {
  if (team_id.size() != 10) return false;
  for (char c : team_id) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

FlowResult<void> check_team_id(std::string_view team_id) {
  // The id goes into a requirement text; anything but a real Team ID could change its meaning.
  if (!is_valid_team_id(team_id)) return refused("无效的 Team ID: " + platform::debug_quoted(team_id));
  return {};
}

// `anchor apple generic and certificate leaf[subject.OU] = "<team_id>"`.
std::string designated_requirement(std::string_view team_id) {
  return "anchor apple generic and certificate leaf[subject.OU] = \"" + std::string(team_id) + "\"";
}

// The leaf of the certificate chain in `pkgutil --check-signature` output
// ("Developer ID Installer: Vantel Labs (ABCDE12345)"); none when it lists no chain.
std::optional<std::string> package_signing_certificate(std::string_view pkgutil_output) {
  bool in_chain = false;
  while (!pkgutil_output.empty()) {
    const size_t end = pkgutil_output.find('\n');
    const std::string_view line = trim_ascii(pkgutil_output.substr(0, end));
    pkgutil_output.remove_prefix(end == std::string_view::npos ? pkgutil_output.size() : end + 1);
    if (!in_chain) {
      in_chain = line == "Certificate Chain:";
    } else if (line.starts_with("1. ")) {
      return std::string(trim_ascii(line.substr(3)));
    }
  }
  return std::nullopt;
}

// True for "Developer ID Installer: <name> (<team_id>)".
bool is_team_installer_certificate(std::string_view certificate, std::string_view team_id) {
  constexpr std::string_view kKind = "Developer ID Installer: ";
  const std::string suffix = " (" + std::string(team_id) + ")";
  return certificate.starts_with(kKind) && certificate.size() > kKind.size() + suffix.size() &&
         certificate.ends_with(suffix);
}

}  // namespace

FlowResult<void> verify_app_signature(const std::filesystem::path& app, std::string_view team_id,
                                      std::chrono::milliseconds limit) {
  if (team_id.empty()) {
    return run_check("代码签名校验失败 (codesign --verify --deep --strict): ", "codesign",
                     {"--verify", "--deep", "--strict"}, app, limit, codesign_refusal);
  }
  if (auto valid = check_team_id(team_id); !valid) return valid;
  const std::string requirement = "-R=" + designated_requirement(team_id);
  return run_check("代码签名校验失败 (codesign --verify --deep --strict " + requirement + "): ", "codesign",
                   {"--verify", "--deep", "--strict", requirement}, app, limit, codesign_refusal);
}

FlowResult<void> verify_package_signature(const std::filesystem::path& package, std::string_view team_id,
                                          std::chrono::milliseconds limit) {
  if (auto assessed = run_check("安装包签名校验失败 (spctl --assess --type install): ", "spctl",
                                {"--assess", "--type", "install"}, package, limit, spctl_refusal);
      !assessed) {
    return assessed;
  }
  if (team_id.empty()) return {};
  if (auto valid = check_team_id(team_id); !valid) return valid;

  const std::string prefix =
      "安装包发布者校验失败 (pkgutil --check-signature): " + platform::debug_quoted(package.native()) + ": ";
  auto checked = platform::run_captured("pkgutil", {"--check-signature", package.native()}, limit);
  if (!checked) return refused(prefix + "无法运行 pkgutil: " + checked.error());
  if (checked->timed_out) return refused(prefix + tool_timeout_text("pkgutil", {"--check-signature"}, limit));
  if (!checked->status.success()) {
    // "Status: no signature" is the publisher's; a signature that does not match is the file's.
    const bool unsigned_package = checked->standard_output.find("Status: no signature") != std::string::npos;
    return refused(prefix + tool_failure_text(checked->status, checked->standard_error),
                   unsigned_package ? FailureKind::Publisher : FailureKind::Signature);
  }
  const auto certificate = package_signing_certificate(checked->standard_output);
  if (!certificate) return refused(prefix + "未列出签名证书", FailureKind::Publisher);
  if (!is_team_installer_certificate(*certificate, team_id)) {
    return refused(prefix + "签名证书不是 Team ID " + std::string(team_id) +
                       " 的 Developer ID Installer 证书: " + platform::debug_quoted(*certificate),
                   FailureKind::Publisher);
  }
  return {};
}

}  // namespace vantel::install
