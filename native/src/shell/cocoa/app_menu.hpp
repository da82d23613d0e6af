#pragma once
#import <AppKit/AppKit.h>

namespace vantel::shell::cocoa {

// Installs the standard menu bar: the application menu (About, Hide, Hide
// Others, Show All, Quit ⌘Q) and an Edit menu, whose items are what makes
// copy and paste reach the web view. `app_name` appears in the item titles.
void install_app_menu(NSString* app_name);

}  // namespace vantel::shell::cocoa
