#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.hpp"

namespace vantel::shell::gtk {

class GtkApp;
class WebWindow;

// Runs one permitted shell operation for the page of `window` (main thread).
// Operations this backend does not provide answer "<name> is not supported".
Result<nlohmann::json> run_shell_operation(GtkApp& app, WebWindow& window, std::string_view method,
                                           const nlohmann::json& params);

}  // namespace vantel::shell::gtk
