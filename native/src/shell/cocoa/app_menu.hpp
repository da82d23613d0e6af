#pragma once
#import <AppKit/AppKit.h>

#include "shell/menu_titles.hpp"

namespace vantel::shell::cocoa {

// Installs the standard menu bar: the application menu (About, Hide, Hide
// Others, Show All, Quit ⌘Q), an Edit menu, whose items are what makes copy
// and paste reach the web view, and a Window menu (Close ⌘W, Minimize ⌘M).
// The titles are `titles` (the page's language), `app_name` in those that name it.
void install_app_menu(NSString* app_name, const MenuTitles& titles);

}  // namespace vantel::shell::cocoa
