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
    } else if (c < 0x20 || c == 0x7F) {
      message += ' ';
    } else if (c == 0xC2 && i + 1 < trimmed.size() && static_cast<unsigned char>(trimmed[i + 1]) <= 0x9F) {
      message += ' ';  // a C1 control character
      ++i;
    } else {
      message += static_cast<char>(c);
    }
  }
  if (i < trimmed.size()) {
    // Drop a character the cut split.
    size_t lead = message.size();
    while (lead > 0 && (static_cast<unsigned char>(message[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
      const auto first = static_cast<unsigned char>(message[lead - 1]);
      const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
      if (message.size() - (lead - 1) < length) message.resize(lead - 1);
    }
    message += "…";
  }
  if (!message.empty()) text += ": " + message;
  return text;
}

}  // namespace vantel::install
