#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "install/failure.hpp"

namespace vantel::install {

// staged_copy in a process of its own, for the copy an administrator's
// password allows: the installer runs itself as
//   <installer> --staged-copy <app> <destination> <team id, or "">
// under `osascript … with administrator privileges`, so the privileged copy
// is the very code (checks included) that runs without a password.
inline constexpr std::string_view kStagedCopyFlag = "--staged-copy";

// The arguments after the program.
std::vector<std::string> staged_copy_arguments(const std::filesystem::path& app,
                                               const std::filesystem::path& destination, std::string_view team_id);

// True when the command line asks for the staged copy.
bool is_staged_copy_command(int argc, const char* const* argv);

// Runs the staged copy the command line asks for: log lines on standard
// output, the error text on standard error. The exit status tells the
// failure's kind (staged_copy_exit_kind); 2 for a command line that is not one.
int run_staged_copy_command(int argc, const char* const* argv);

// The kind a staged copy process's exit status stands for: Other for any
// status it does not use.
FailureKind staged_copy_exit_kind(int status);

}  // namespace vantel::install
