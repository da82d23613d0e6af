/*
 * Builds the shell commands and AppleScript statements for the administrator steps and reads
 * osascript's error text afterwards. Quoting goes in two layers: values become shell words first,
 * then the whole command becomes an AppleScript literal. AppleScript undoes its layer before the
 * shell sees the command, so the order cannot be swapped.
 */
#include "install/macos/apple_script.hpp"

#include <charconv>

namespace vantel::install {

std::string shell_single_quoted(std::string_view text) {
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      // Single quotes allow no escape inside them, so the quote is closed, an escaped ' added and
      // the quote reopened: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  word += '\'';
  return word;
}

std::string apple_script_string_literal(std::string_view text) {
  std::string literal = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        literal += "\\\\";
        break;
      case '"':
        literal += "\\\"";
        break;
      case '\n':
        literal += "\\n";
        break;
      case '\r':
        literal += "\\r";
        break;
      default:
        literal += c;
    }
  }
  literal += '"';
  return literal;
}

std::string privileged_install_script(std::string_view package_path, std::string_view sha256_hex) {
  // /tmp is root's and sticky, and mktemp makes the directory 0700: once root
  // has copied the package there, no user can rename or rewrite it. The
  // system's utilities by their full paths; `installer` as the caller's PATH finds it.
  const std::string source = shell_single_quoted(package_path);
  const std::string digest = shell_single_quoted(sha256_hex);
  // Each branch keeps its status in s, since the rm at the end would overwrite $?. A failed mktemp
  // exits at once, with no directory to remove.
  std::string command = "d=$(/usr/bin/mktemp -d /tmp/vantel-pkg.XXXXXX) || exit 1; p=\"$d/package.pkg\"; ";
  command += "if ! /bin/cp -- " + source + " \"$p\"; then s=1; ";
  // cut keeps the 64 hex digits and drops the name field after them. The comparison is of text, so
  // sha256_hex must be lowercase, as shasum prints it.
  command += "elif [ \"$(/usr/bin/shasum -a 256 < \"$p\" | /usr/bin/cut -c 1-64)\" != " + digest + " ]; then ";
  command += "echo " + std::string(kCopyMismatchMarker) + " >&2; s=1; ";
  command += "else installer -pkg \"$p\" -target /; s=$?; fi; /bin/rm -rf \"$d\"; exit $s";
  return "do shell script " + apple_script_string_literal(command) + " with prompt " +
         apple_script_string_literal(kAdministratorPrompt) + " with administrator privileges";
}

std::string privileged_command_script(std::string_view program, const std::vector<std::string>& args) {
  std::string command = shell_single_quoted(program);
  for (const auto& arg : args) command += " " + shell_single_quoted(arg);
  return "do shell script " + apple_script_string_literal(command) + " with prompt " +
         apple_script_string_literal(kAdministratorPrompt) + " with administrator privileges";
}

bool apple_script_prompt_cancelled(std::string_view standard_error) {
  return standard_error.find("(-128)") != std::string_view::npos;
}

// A closed prompt's "(-128)" parses here too, as -128, so a caller has to ask
// apple_script_prompt_cancelled first to tell the two apart.
std::optional<int> apple_script_command_status(std::string_view standard_error) {
  while (!standard_error.empty() && (standard_error.back() == '\n' || standard_error.back() == ' '))
    standard_error.remove_suffix(1);
  if (!standard_error.ends_with(')')) return std::nullopt;
  const size_t open = standard_error.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  // The 2 accounts for both parentheses: in "x (64)" the size is 6 and open is 2, which leaves the
  // 2 characters "64".
  const std::string_view digits = standard_error.substr(open + 1, standard_error.size() - open - 2);
  int status = 0;
  const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
  if (digits.empty() || failed != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return status;
}

}  // namespace vantel::install
