#pragma once
#include <string>

namespace vantel::platform {

// The system's description of an errno value in the form
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// Same for the current errno.
std::string last_os_error_text();

}  // namespace vantel::platform
