#pragma once
#include <string_view>

namespace vantel::platform {

// Writes `text` and a line feed to standard output as one whole line, straight to
// the file descriptor (no stdio buffer), so nothing is lost when the process
// ends abruptly. Safe from any thread; lines never interleave.
void log_line(std::string_view text);

}  // namespace vantel::platform
