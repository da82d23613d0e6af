#include "install/macos/staged_copy_command.hpp"

#include <cstdio>
#include <string>

#include "install/macos/staged_copy.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

// Exit statuses, one per kind a copy can fail with; 2 is the usage error.
struct KindStatus {
  FailureKind kind;
  int status;
};
constexpr KindStatus kStatuses[] = {
    {FailureKind::Other, 1},    {FailureKind::Space, 3},     {FailureKind::Permission, 4},
    {FailureKind::ReadOnly, 5}, {FailureKind::Signature, 6},
};

int exit_status_of(FailureKind kind) {
  for (const auto& entry : kStatuses) {
    if (entry.kind == kind) return entry.status;
  }
  return 1;
}

}  // namespace

std::vector<std::string> staged_copy_arguments(const std::filesystem::path& app,
                                               const std::filesystem::path& destination, std::string_view team_id) {
  return {std::string(kStagedCopyFlag), app.native(), destination.native(), std::string(team_id)};
}

bool is_staged_copy_command(int argc, const char* const* argv) { return argc >= 2 && argv[1] == kStagedCopyFlag; }

int run_staged_copy_command(int argc, const char* const* argv) {
  if (argc != 5) {
    std::fputs("usage: --staged-copy <app> <destination> <team id>\n", stderr);
    return 2;
  }
  const std::filesystem::path app = argv[2];
  const std::filesystem::path destination = argv[3];
  // Only a bundle into a folder named in full: nothing relative to wherever this was started.
  if (!app.is_absolute() || !destination.is_absolute() || destination.extension() != ".app" ||
      destination.filename() != destination.lexically_normal().filename()) {
    std::fputs(("无效的复制参数: " + platform::debug_quoted(app.native()) + " " +
                platform::debug_quoted(destination.native()) + "\n")
                   .c_str(),
               stderr);
    return 2;
  }
  auto copied = staged_copy(app, destination, argv[4], ToolLimits{});
  if (copied) return 0;
  std::fputs((copied.error().text + "\n").c_str(), stderr);
  return exit_status_of(copied.error().failure.kind);
}

FailureKind staged_copy_exit_kind(int status) {
  for (const auto& entry : kStatuses) {
    if (entry.status == status) return entry.kind;
  }
  return FailureKind::Other;
}

}  // namespace vantel::install
