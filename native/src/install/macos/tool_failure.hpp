#pragma once
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace vantel::install {

// "exit status: 1: <the tool's message>" for a tool that ran and failed: the
// message is its standard error, trimmed, line breaks turned into "; ", other
// control characters into spaces, and cut after 1 KiB with "…". Without a
// message, the status alone.
std::string tool_failure_text(const platform::ExitStatus& status, std::string_view standard_error);

}  // namespace vantel::install
