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

std::string privileged_install_script(std::string_view package_path) {
  const std::string command = "installer -pkg " + shell_single_quoted(package_path) + " -target /";
  return "do shell script " + apple_script_string_literal(command) + " with prompt " +
         apple_script_string_literal(kAdministratorPrompt) + " with administrator privileges";
}

}  // namespace vantel::install
