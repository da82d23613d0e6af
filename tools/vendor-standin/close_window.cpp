// Asks top-level windows to close the way a window manager does when the user
// clicks the close button: a WM_DELETE_WINDOW message. Xvfb runs no window
// manager, and xdotool's window commands destroy or kill instead, which is not a
// close request.
//
// usage: vantel_close_window [--pid PID | --class NAME]
// Closes every viewable top-level window on $DISPLAY that takes WM_DELETE_WINDOW
// (only those of process PID, or whose WM_CLASS names the program NAME, when
// given: GNUstep's windows carry no process id). Exit 0 when at least one was asked,
// 1 when none was found, 2 when the display cannot be opened.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

std::optional<unsigned long> window_pid(Display* display, Window window, Atom pid_atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> pid;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1) {
    pid = *reinterpret_cast<unsigned long*>(data);
  }
  if (data != nullptr) XFree(data);
  return pid;
}

bool of_program(Display* display, Window window, const char* name) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return false;
  const bool same = hint.res_name != nullptr && std::strcmp(hint.res_name, name) == 0;
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return same;
}

bool takes_delete(Display* display, Window window, Atom delete_atom) {
  Atom* protocols = nullptr;
  int count = 0;
  bool found = false;
  if (XGetWMProtocols(display, window, &protocols, &count) != 0) {
    for (int i = 0; i < count; ++i) found = found || protocols[i] == delete_atom;
    XFree(protocols);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<unsigned long> only_pid;
  const char* only_program = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "--pid") == 0) {
    only_pid = std::strtoul(argv[2], nullptr, 10);
  } else if (argc == 3 && std::strcmp(argv[1], "--class") == 0) {
    only_program = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: vantel_close_window [--pid PID | --class NAME]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "vantel_close_window: cannot open display\n");
    return 2;
  }
  Atom protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);

  Window root = DefaultRootWindow(display);
  Window root_return = 0;
  Window parent_return = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  int asked = 0;
  if (XQueryTree(display, root, &root_return, &parent_return, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) {
      Window window = children[i];
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) continue;
      if (!takes_delete(display, window, delete_atom)) continue;
      if (only_pid && window_pid(display, window, pid_atom) != only_pid) continue;
      if (only_program != nullptr && !of_program(display, window, only_program)) continue;
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = protocols_atom;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(delete_atom);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, window, False, NoEventMask, &event);
      ++asked;
    }
    if (children != nullptr) XFree(children);
  }
  XSync(display, False);
  XCloseDisplay(display);
  std::printf("asked %d window(s) to close\n", asked);
  return asked > 0 ? 0 : 1;
}
