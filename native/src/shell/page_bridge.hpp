#pragma once
#include <memory>
#include <string_view>

#include "shell/page_host.hpp"

namespace vantel::shell {

// Handles one message from the page's bridge (main thread): checks the page's
// origin and permissions, runs a shell operation or hands an application
// command to the dispatch, and arranges the answer.
void handle_page_message(PageHost& host, const std::shared_ptr<PageWindow>& window, std::string_view message);

}  // namespace vantel::shell
