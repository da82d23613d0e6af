#include "install/macos/tool_failure.hpp"

#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

constexpr size_t kMessageLimit = 1024;

}  // namespace

std::string tool_failure_text(const platform::ExitStatus& status, std::string_view standard_error) {
  std::string text = platform::describe_exit_status(status);
  const std::string lossy = platform::utf8_lossy(standard_error);
  const std::string_view trimmed = platform::trim_unicode_whitespace(lossy);
  std::string message;
  size_t i = 0;
  for (; i < trimmed.size() && message.size() < kMessageLimit; ++i) {
    const auto c = static_cast<unsigned char>(trimmed[i]);
    if (c == '\n' || c == '\r') {
      while (i + 1 < trimmed.size() && (trimmed[i + 1] == '\n' || trimmed[i + 1] == '\r')) ++i;
      message += "; ";
    } else if (const auto step = platform::utf8_step(trimmed, i);
               step.valid && platform::is_control_character(step.code_point)) {
      message += ' ';
      i += step.length - 1;
    } else {
      message += static_cast<char>(c);
    }
  }
  if (i < trimmed.size()) {
    // A cut inside a character leaves its first bytes at the message's end;
    // utf8_prefix of the text tells how many.
    message.resize(message.size() - (i - platform::utf8_prefix(trimmed, i).size()));
    message += "…";
  }
  if (!message.empty()) text += ": " + message;
  return text;
}

}  // namespace vantel::install
