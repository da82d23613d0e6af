/*
 * Walks bytes with utf8_step, whose length is at least 1 even for malformed input, so both loops
 * always advance. The bytes E2 82 41 become one U+FFFD, then "A".
 */
#include "platform/utf8.hpp"

namespace vantel::platform {

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto step = utf8_step(bytes, at);
    if (!step.valid) return false;
    at += step.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const auto step = utf8_step(bytes, at);
    if (step.valid) {
      text.append(bytes.substr(at, step.length));
    } else {
      text.append("\xEF\xBF\xBD");
    }
    at += step.length;
  }
  return text;
}

}  // namespace vantel::platform
