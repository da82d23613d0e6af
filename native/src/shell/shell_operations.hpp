#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/result.hpp"
#include "shell/page_host.hpp"

namespace vantel::shell {

// Runs one permitted shell operation for the page of `window` (main thread).
// Operations the shell does not provide answer "<name> is not supported".
Result<nlohmann::json> run_shell_operation(PageHost& host, PageWindow& window, std::string_view method,
                                           const nlohmann::json& params);

}  // namespace vantel::shell
