#include "shell/cocoa/app_menu.hpp"

#include "shell/cocoa/objc_ref.hpp"

namespace vantel::shell::cocoa {

namespace {

NSString* text(std::string_view title) {
  return [[[NSString alloc] initWithBytes:title.data() length:title.size() encoding:NSUTF8StringEncoding] autorelease];
}

NSString* named(std::string_view title, NSString* app_name) {
  return text(with_app_name(title, [app_name UTF8String]));
}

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

ObjcRef<NSMenu> application_menu(NSString* app_name, const MenuTitles& titles) {
  auto menu = ObjcRef<NSMenu>::adopt([[NSMenu alloc] initWithTitle:app_name]);
  add_item(menu.get(), named(titles.about, app_name), @selector(orderFrontStandardAboutPanel:), @"");
  [menu.get() addItem:[NSMenuItem separatorItem]];
  add_item(menu.get(), named(titles.hide, app_name), @selector(hide:), @"h");
  add_item(menu.get(), text(titles.hide_others), @selector(hideOtherApplications:), @"h",
           NSEventModifierFlagCommand | NSEventModifierFlagOption);
  add_item(menu.get(), text(titles.show_all), @selector(unhideAllApplications:), @"");
  [menu.get() addItem:[NSMenuItem separatorItem]];
  // terminate: asks the application delegate, which closes the windows instead.
  add_item(menu.get(), named(titles.quit, app_name), @selector(terminate:), @"q");
  return menu;
}

ObjcRef<NSMenu> edit_menu(const MenuTitles& titles) {
  auto menu = ObjcRef<NSMenu>::adopt([[NSMenu alloc] initWithTitle:text(titles.edit)]);
  add_item(menu.get(), text(titles.undo), @selector(undo:), @"z");
  add_item(menu.get(), text(titles.redo), @selector(redo:), @"z",
           NSEventModifierFlagCommand | NSEventModifierFlagShift);
  [menu.get() addItem:[NSMenuItem separatorItem]];
  add_item(menu.get(), text(titles.cut), @selector(cut:), @"x");
  add_item(menu.get(), text(titles.copy), @selector(copy:), @"c");
  add_item(menu.get(), text(titles.paste), @selector(paste:), @"v");
  add_item(menu.get(), text(titles.select_all), @selector(selectAll:), @"a");
  return menu;
}

// Sent to the key window along the responder chain.
ObjcRef<NSMenu> window_menu(const MenuTitles& titles) {
  auto menu = ObjcRef<NSMenu>::adopt([[NSMenu alloc] initWithTitle:text(titles.window)]);
  // performClose: asks windowShouldClose: first: the close button's path, hooks included.
  add_item(menu.get(), text(titles.close), @selector(performClose:), @"w");
  add_item(menu.get(), text(titles.minimize), @selector(performMiniaturize:), @"m");
  return menu;
}

}  // namespace

void install_app_menu(NSString* app_name, const MenuTitles& titles) {
  auto bar = ObjcRef<NSMenu>::adopt([[NSMenu alloc] initWithTitle:@""]);
  add_submenu(bar.get(), application_menu(app_name, titles).get());
  add_submenu(bar.get(), edit_menu(titles).get());
  auto windows = window_menu(titles);
  add_submenu(bar.get(), windows.get());
  // AppKit lists the open windows there too.
  [NSApp setWindowsMenu:windows.get()];
  [NSApp setMainMenu:bar.get()];
}

}  // namespace vantel::shell::cocoa
