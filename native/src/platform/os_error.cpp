#include "platform/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace vantel::platform {
namespace {

// strerror_r has two signatures: GNU's returns the text, which may be a static
// string instead of the buffer; XSI's (macOS, musl) returns 0 and fills the buffer.
[[maybe_unused]] const char* description_of(const char* gnu_result, const char*) { return gnu_result; }
[[maybe_unused]] const char* description_of(int xsi_result, const char* buffer) {
  return xsi_result == 0 || buffer[0] != '\0' ? buffer : "Unknown error";
}

}  // namespace

std::string os_error_text(int error_number) {
  char buffer[256] = {};
  const char* description = description_of(strerror_r(error_number, buffer, sizeof buffer), buffer);
  return std::string(description) + " (os error " + std::to_string(error_number) + ")";
}

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace vantel::platform
