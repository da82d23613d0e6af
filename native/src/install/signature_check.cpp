#include "install/signature_check.hpp"

#include <string>
#include <vector>

#include "platform/utf8_text.hpp"
#include "platform/process.hpp"

namespace vantel {
namespace {

Result<void> run_check(std::string_view failure_prefix, const std::string& tool, std::vector<std::string> args,
                       const std::filesystem::path& subject) {
  const std::string prefix = std::string(failure_prefix) + platform::debug_quoted(subject.native()) + ": ";
  // The path goes last, after the options the caller gave.
  args.push_back(subject.native());
  auto status = platform::run_to_completion(tool, args);
  if (!status) return fail(prefix + "无法运行 " + tool + ": " + status.error());
  if (!status->success()) return fail(prefix + platform::describe_exit_status(*status));
  return {};
}

}  // namespace

Result<void> verify_app_signature(const std::filesystem::path& app) {
  return run_check("代码签名校验失败 (codesign --verify --deep --strict): ", "codesign",
                   {"--verify", "--deep", "--strict"}, app);
}

Result<void> verify_package_signature(const std::filesystem::path& package) {
  return run_check("安装包签名校验失败 (spctl --assess --type install): ", "spctl",
                   {"--assess", "--type", "install"}, package);
}

}  // namespace vantel
