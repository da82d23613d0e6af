#include "shell/cocoa/app_menu.hpp"

#include "shell/cocoa/objc_ref.hpp"

namespace vantel::shell::cocoa {

namespace {

void add_item(NSMenu* menu, NSString* title, SEL action, NSString* key,
              NSEventModifierFlags modifiers = NSEventModifierFlagCommand) {
  auto item = ObjcRef<NSMenuItem>::adopt([[NSMenuItem alloc] initWithTitle:title action:action keyEquivalent:key]);
  [item.get() setKeyEquivalentModifierMask:modifiers];
  [menu addItem:item.get()];
}

// A top-level entry of the menu bar holding `submenu`.
void add_submenu(NSMenu* bar, NSMenu* submenu) {
  auto holder = ObjcRef<NSMenuItem>::adopt([[NSMenuItem alloc] initWithTitle:[submenu title]
                                                                      action:nullptr
                                                               keyEquivalent:@""]);
  [holder.get() setSubmenu:submenu];
  [bar addItem:holder.get()];
}

ObjcRef<NSMenu> application_menu(NSString* app_name) {
  auto menu = ObjcRef<NSMenu>::adopt([[NSMenu alloc] initWithTitle:app_name]);
  add_item(menu.get(), [@"About " stringByAppendingString:app_name], @selector(orderFrontStandardAboutPanel:), @"");
  [menu.get() addItem:[NSMenuItem separatorItem]];
  add_item(menu.get(), [@"Hide " stringByAppendingString:app_name], @selector(hide:), @"h");
  add_item(menu.get(), @"Hide Others", @selector(hideOtherApplications:), @"h",
           NSEventModifierFlagCommand | NSEventModifierFlagOption);
  add_item(menu.get(), @"Show All", @selector(unhideAllApplications:), @"");
  [menu.get() addItem:[NSMenuItem separatorItem]];
  // terminate: asks the application delegate, which closes the windows instead.
  add_item(menu.get(), [@"Quit " stringByAppendingString:app_name], @selector(terminate:), @"q");
  return menu;
}

ObjcRef<NSMenu> edit_menu() {
  auto menu = ObjcRef<NSMenu>::adopt([[NSMenu alloc] initWithTitle:@"Edit"]);
  add_item(menu.get(), @"Undo", @selector(undo:), @"z");
  add_item(menu.get(), @"Redo", @selector(redo:), @"z", NSEventModifierFlagCommand | NSEventModifierFlagShift);
  [menu.get() addItem:[NSMenuItem separatorItem]];
  add_item(menu.get(), @"Cut", @selector(cut:), @"x");
  add_item(menu.get(), @"Copy", @selector(copy:), @"c");
  add_item(menu.get(), @"Paste", @selector(paste:), @"v");
  add_item(menu.get(), @"Select All", @selector(selectAll:), @"a");
  return menu;
}

// Sent to the key window along the responder chain.
ObjcRef<NSMenu> window_menu() {
  auto menu = ObjcRef<NSMenu>::adopt([[NSMenu alloc] initWithTitle:@"Window"]);
  // performClose: asks windowShouldClose: first: the close button's path, hooks included.
  add_item(menu.get(), @"Close", @selector(performClose:), @"w");
  add_item(menu.get(), @"Minimize", @selector(performMiniaturize:), @"m");
  return menu;
}

}  // namespace

void install_app_menu(NSString* app_name) {
  auto bar = ObjcRef<NSMenu>::adopt([[NSMenu alloc] initWithTitle:@""]);
  add_submenu(bar.get(), application_menu(app_name).get());
  add_submenu(bar.get(), edit_menu().get());
  auto windows = window_menu();
  add_submenu(bar.get(), windows.get());
  // AppKit lists the open windows there too.
  [NSApp setWindowsMenu:windows.get()];
  [NSApp setMainMenu:bar.get()];
}

}  // namespace vantel::shell::cocoa
