#include "install/macos/apple_script.hpp"

namespace vantel::install {

std::string shell_single_quoted(std::string_view text) {
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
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
  std::string command = "d=$(/usr/bin/mktemp -d /tmp/vantel-pkg.XXXXXX) || exit 1; p=\"$d/package.pkg\"; ";
  command += "if ! /bin/cp -- " + source + " \"$p\"; then s=1; ";
  command += "elif [ \"$(/usr/bin/shasum -a 256 < \"$p\" | /usr/bin/cut -c 1-64)\" != " + digest + " ]; then ";
  command += "echo " + std::string(kCopyMismatchMarker) + " >&2; s=1; ";
  command += "else installer -pkg \"$p\" -target /; s=$?; fi; /bin/rm -rf \"$d\"; exit $s";
  return "do shell script " + apple_script_string_literal(command) + " with prompt " +
         apple_script_string_literal(kAdministratorPrompt) + " with administrator privileges";
}

}  // namespace vantel::install
