/*
 * Looks at a program's windows from outside, over an X11 connection of its own, as a window
 * manager or a user would see them. wait_for_window polls find_window, which picks a visible
 * window by its process id and collects size, size hints, title and icons through property_bytes.
 * The window id it returns is what request_close and pixel take. Xlib errors are swallowed, so a
 * window that vanishes midway shows up as a failed call or an empty property.
 */
#include "window_support/x11_probe.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <string>
#include <thread>

namespace vantel::test {

namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// The items of a property, or empty; format 32 items come as longs.
std::vector<unsigned char> property_bytes(Display* display, Window window, Atom name, Atom type, int& format,
                                          unsigned long& items) {
  Atom actual_type = None;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Cleared first because callers judge the result by `format` and `items`, also when the request
  // fails.
  items = 0;
  format = 0;
  // The length counts 32-bit units, so up to 4 MiB are fetched. A property of another type still
  // returns Success, but with no items.
  if (XGetWindowProperty(display, window, name, 0, 1 << 20, False, type, &actual_type, &format, &items, &after,
                         &data) != Success ||
      data == nullptr) {
    return {};
  }
  // Where long has 8 bytes, a single format 32 item takes 8 bytes here, although it is 4 on the
  // wire.
  size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
  std::vector<unsigned char> bytes(data, data + items * unit);
  XFree(data);
  return bytes;
}

std::optional<long> window_pid(Display* display, Window window) {
  int format = 0;
  unsigned long items = 0;
  auto bytes = property_bytes(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, format, items);
  if (format != 32 || items != 1) return std::nullopt;
  return *reinterpret_cast<const long*>(bytes.data());
}

std::string window_title(Display* display, Window window) {
  int format = 0;
  unsigned long items = 0;
  auto utf8 = XInternAtom(display, "UTF8_STRING", False);
  auto bytes = property_bytes(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, format, items);
  // A window without _NET_WM_NAME leaves format at 0 and falls through to the older WM_NAME, taken
  // in whatever type it has and not converted.
  if (format == 8) return std::string(bytes.begin(), bytes.end());
  bytes = property_bytes(display, window, XA_WM_NAME, AnyPropertyType, format, items);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::pair<int, int>> icon_sizes(Display* display, Window window) {
  int format = 0;
  unsigned long items = 0;
  auto bytes = property_bytes(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, format, items);
  std::vector<std::pair<int, int>> sizes;
  if (format != 32) return sizes;
  const long* values = reinterpret_cast<const long*>(bytes.data());
  // Each icon: width, height, then width * height pixels.
  for (unsigned long at = 0; at + 2 <= items;) {
    long width = values[at], height = values[at + 1];
    sizes.emplace_back(static_cast<int>(width), static_cast<int>(height));
    // With icons of 16x16 and 32x32, `at` goes from 0 to 258 and then to 1284, the item count,
    // where the loop ends.
    at += 2 + static_cast<unsigned long>(width * height);
  }
  return sizes;
}

}  // namespace

// The display is null when the server cannot be reached: wait_for_window then gives up at once,
// and the other calls need an open one. The error handler set here applies to the whole process
// and outlives the probe.
X11Probe::X11Probe(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {
  // Windows of the program come and go while the tree is walked; Xlib's
  // default handler would end the test on such a BadWindow.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

X11Probe::~X11Probe() {
  if (m_display) XCloseDisplay(as_display(m_display));
}

// Searches only the direct children of the root, so a window that a window manager has put inside
// a frame is not found.
std::optional<X11WindowFacts> X11Probe::find_window(pid_t pid) {
  auto* display = as_display(m_display);
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<X11WindowFacts> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    // A window without a usable _NET_WM_PID yields nullopt, which differs from every pid, so it is
    // skipped as well.
    if (window_pid(display, children[i]) != pid) continue;
    X11WindowFacts facts;
    facts.id = children[i];
    facts.width = attributes.width;
    facts.height = attributes.height;
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(display, children[i], &hints, &supplied)) {
      // The flags tell which hints the program really set; without its flag a size stays unset
      // instead of reading as 0x0.
      if (hints.flags & PMinSize) facts.min_size = std::pair{hints.min_width, hints.min_height};
      if (hints.flags & PMaxSize) facts.max_size = std::pair{hints.max_width, hints.max_height};
    }
    facts.title = window_title(display, children[i]);
    facts.icon_sizes = icon_sizes(display, children[i]);
    found = facts;
  }
  if (children) XFree(children);
  return found;
}

std::optional<X11WindowFacts> X11Probe::wait_for_window(pid_t pid, std::chrono::seconds guard) {
  if (!m_display) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + guard;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto facts = find_window(pid)) return facts;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

// Sends the message a window manager sends for the close button, so the program runs its own close
// handling and may even refuse.
void X11Probe::request_close(unsigned long window) {
  auto* display = as_display(m_display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // Xlib buffers requests; without the flush the message could stay unsent until some later call.
  XFlush(display);
}

std::string X11Probe::pixel(unsigned long window, int x, int y) {
  auto* display = as_display(m_display);
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  // Also the result when the window is gone or the point lies outside it, since the error handler
  // lets the call return null.
  if (image == nullptr) return "no image";
  // The colour comes back as decimal "red,green,blue": 0xff8000 gives "255,128,0".
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // Xvfb's default visual: 8 bits per channel.
  return std::to_string((value >> 16) & 0xff) + "," + std::to_string((value >> 8) & 0xff) + "," +
         std::to_string(value & 0xff);
}

}  // namespace vantel::test
