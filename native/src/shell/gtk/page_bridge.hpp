#pragma once
#include <string_view>

namespace vantel::shell::gtk {

class GtkApp;
class WebWindow;

// Handles one message from the page's bridge (main thread): checks the page's
// origin and permissions, runs a shell operation or hands an application
// command to the dispatch, and arranges the answer.
void handle_page_message(GtkApp& app, WebWindow& window, std::string_view message);

}  // namespace vantel::shell::gtk
