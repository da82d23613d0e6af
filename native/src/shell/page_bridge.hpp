#pragma once
#include <string_view>

namespace vantel::shell {

class ShellApp;
class ShellWindow;

// Handles one message from the page's bridge (main thread): checks the page's
// origin and permissions, runs a shell operation or hands an application
// command to the dispatch, and arranges the answer.
void handle_page_message(ShellApp& app, ShellWindow& window, std::string_view message);

}  // namespace vantel::shell
