#pragma once
#include <string_view>

namespace vantel::app {

// A fatal start-up failure: `message` as one line on standard error, then the
// process ends with status 101 without running destructors.
[[noreturn]] void exit_fatal(std::string_view message);

}  // namespace vantel::app
