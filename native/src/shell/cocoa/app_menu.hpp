#pragma once
#import <AppKit/AppKit.h>

namespace vantel::shell::cocoa {

// Installs the standard menu bar: the application menu (About, Hide, Hide
// Others, Show All, Quit ⌘Q), an Edit menu, whose items are what makes copy
// and paste reach the web view, and a Window menu (Close ⌘W, Minimize ⌘M).
// `app_name` appears in the item titles.
void install_app_menu(NSString* app_name);

}  // namespace vantel::shell::cocoa
