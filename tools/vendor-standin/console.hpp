#pragma once
#include <string_view>

namespace vantel::standin {

// One whole line on standard output, flushed at once (the output is usually a
// pipe read while the stand-in runs). Safe from any thread.
void say(std::string_view line);

}  // namespace vantel::standin
