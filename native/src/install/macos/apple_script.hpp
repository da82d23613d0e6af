#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantel::install {

// `text` as one POSIX shell word: in single quotes, each ' written as '\''
// (the form of AppleScript's `quoted form of`).
std::string shell_single_quoted(std::string_view text);

// `text` as an AppleScript string literal: in double quotes, each \ and " preceded
// by a backslash, and line feeds and carriage returns written as \n and \r so the
// literal stays on one line.
std::string apple_script_string_literal(std::string_view text);

// What the administrator prompt says, so the user sees who asks and why.
inline constexpr std::string_view kAdministratorPrompt = "Vantel Installer needs your password to install Vantel.";

// What the privileged step writes to standard error when the copy it made is
// not the package that was verified.
inline constexpr std::string_view kCopyMismatchMarker = "vantel-copy-mismatch";

// The one statement that, with administrator privileges and under
// kAdministratorPrompt, copies the package into a fresh directory only root
// can write (mktemp -d under /tmp), checks the copy's SHA-256 against
// `sha256_hex` (reporting kCopyMismatchMarker when it differs), runs
// `installer -pkg <copy> -target /` on it and removes the copy. Whoever can
// still reach the user's file cannot change what root installs. No character
// of `package_path` can end the AppleScript string or the shell word.
std::string privileged_install_script(std::string_view package_path, std::string_view sha256_hex);

// The one statement that runs `program` with `args`, each as one shell word,
// with administrator privileges under kAdministratorPrompt.
std::string privileged_command_script(std::string_view program, const std::vector<std::string>& args);

// From osascript's standard error after a failed statement: whether the user
// closed the password prompt ("… User canceled. (-128)"), and the exit status
// of a shell command that failed ("… execution error: <its error> (<status>)").
bool apple_script_prompt_cancelled(std::string_view standard_error);
std::optional<int> apple_script_command_status(std::string_view standard_error);

}  // namespace vantel::install
