#include "shell/shell_window.hpp"

#include <exception>

#include "platform/log.hpp"
#include "shell/page_bridge.hpp"
#include "shell/page_protocol.hpp"

namespace vantel::shell {

namespace {

std::string start_url(const std::string& path) {
  std::string url(kAppOrigin);
  if (path.empty() || path.front() != '/') url += '/';
  return url + path;
}

}  // namespace

Result<std::shared_ptr<ShellWindow>> ShellWindow::create(WindowHost& host, const WindowConfig& config) {
  std::shared_ptr<ShellWindow> window(new ShellWindow(host, config));
  auto native = host.backend().create_window(NativeWindowSpec{window->m_config, start_url(window->m_config.url),
                                                              host.bridge_source(), host.context().paint_probe},
                                             *window);
  if (!native) return std::unexpected(native.error());
  window->m_native = std::move(*native);
  window->m_alive = true;
  return window;
}

Result<void> ShellWindow::gone_error() const { return fail("the window \"" + m_config.label + "\" is gone"); }

Result<void> ShellWindow::emit(std::string_view event, const nlohmann::json& payload) {
  if (!valid_event_name(event)) return fail("invalid event name \"" + std::string(event) + "\"");
  if (!alive()) return gone_error();
  m_host.backend().post([self = shared_from_this(), script = event_script(event, payload)] { self->evaluate(script); });
  return {};
}

Result<void> ShellWindow::close() {
  if (!alive()) return gone_error();
  // Same path as the user's close: the hooks see CloseRequested first.
  m_host.backend().post([self = shared_from_this()] {
    if (self->alive()) self->m_native->close();
  });
  return {};
}

void ShellWindow::evaluate(const std::string& script) {
  if (alive()) m_native->evaluate(script);
}

void ShellWindow::deliver(WindowEvent event) {
  // A hook may register further hooks; they see the next event.
  auto hooks = m_hooks;
  for (auto& hook : hooks) {
    // Each hook has its own try block, so one that throws does not keep the rest from seeing the
    // event.
    try {
      hook(event);
    } catch (const std::exception& error) {
      platform::log_line(std::string("window event hook failed: ") + error.what());
    } catch (...) {
      platform::log_line("window event hook failed");
    }
  }
}

void ShellWindow::page_message(std::string_view message) {
  if (!alive()) return;
  try {
    handle_page_message(m_host, shared_from_this(), message);
  } catch (...) {
    // Nothing may cross back into the web view; the page's call stays unanswered.
  }
}

bool ShellWindow::navigation_allowed(std::string_view url, NavigationKind kind, bool new_window) {
  if (!new_window && is_app_origin(url)) return true;
  if (m_host.registrations().url_opener && kind == NavigationKind::LinkClicked && !is_app_origin(url) &&
      opener_address_allowed(url)) {
    (void)m_host.backend().open_external(url);  // nothing to tell the page about a failed handler
  }
  return false;
}

void ShellWindow::window_event(WindowEvent event) {
  if (alive()) deliver(event);
}

void ShellWindow::destroyed() {
  if (!m_alive.exchange(false)) return;
  deliver(WindowEvent::Destroyed);
  m_host.window_destroyed();
}

}  // namespace vantel::shell
