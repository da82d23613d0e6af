// Linux only: GTK and X11.
// The backend contract over the GTK backend: a real WebKitGTK window under a
// private Xvfb, in this process. The page side runs JavaScript in the real
// page, which tells what it saw through a "report" command.
#include <chrono>
#include <gtest/gtest.h>
#include <unistd.h>

#include "shell/contract/backend_contract.hpp"
#include "shell/contract/display.hpp"
#include "shell/contract/page_reports.hpp"
#include "window_support/x11_probe.hpp"

namespace vantel::test::contract {
namespace {

// Drives a real WebKitGTK page by evaluating JavaScript in it and reads the results back as tagged
// reports from page_reports(). Evaluating a script returns nothing here, so a question has two
// halves: invoke, listen or fetch sends the script, then outcome, received or fetched polls for
// the report under the matching tag. The reports belong to the process, not to a page, so one left
// under the same tag by an earlier page answers for a new page until the store is cleared. The
// display has to exist before the backend is made.
std::string js(const json& value) { return value.dump(); }

// `then` runs with the report function in scope as `report`.
std::string with_bridge(const std::string& body) {
  // The function scope keeps `report` out of the page's globals, so a second script can declare it
  // again without a redeclaration error.
  return "(() => { const report = (value) => window.__VANTEL__.invoke('report', value); " + body + " })();";
}

class WebKitGtkPage final : public PageSide {
 public:
  WebKitGtkPage(shell::NativeWindow& window, std::string display) : m_window(window), m_display(std::move(display)) {}

  bool ready() override {
    if (!page_reports().get("ready").empty()) return true;
    // Scripts before the document is in are lost: ask again now and then.
    const auto now = std::chrono::steady_clock::now();
    // Several asks may be answered; extra "ready" reports do no harm, as the check above is only
    // for a non-empty list.
    if (now - m_last_ask > std::chrono::milliseconds(200)) {
      m_last_ask = now;
      m_window.evaluate("window.__VANTEL__ && window.__VANTEL__.invoke('report', {tag: 'ready'});");
    }
    return false;
  }
  void invoke(const std::string& tag, const std::string& method, const json& params) override {
    // Both branches of the promise report under the same tag, so a rejected call also ends the
    // wait, with ok false.
    m_window.evaluate(with_bridge(
        "window.__VANTEL__.invoke(" + js(method) + ", " + js(params) + ").then((value) => report({tag: " + js(tag) +
        ", ok: true, value}), (value) => report({tag: " + js(tag) + ", ok: false, value}));"));
  }
  std::optional<json> outcome(const std::string& tag) override {
    auto reports = page_reports().get(tag);
    if (reports.empty()) return std::nullopt;
    // The first report under a tag wins, so a tag used twice keeps giving the first call's result;
    // a report without `value` reads as null.
    return json{{"ok", reports.front().value("ok", false)}, {"value", reports.front().value("value", json())}};
  }
  void listen(const std::string& event) override {
    // Two tags keep the answers apart: for "tick", payloads arrive under "event:tick" and the
    // finished registration under "listen:tick".
    m_window.evaluate(
        with_bridge("window.__VANTEL__.listen(" + js(event) + ", (value) => report({tag: " + js("event:" + event) +
                    ", value})).then(() => report({tag: " + js("listen:" + event) + ", ok: true, value: null}));"));
  }
  std::vector<json> received(const std::string& event) override {
    std::vector<json> payloads;
    for (const auto& report : page_reports().get("event:" + event)) payloads.push_back(report["value"]);
    return payloads;
  }
  void fetch(const std::string& path) override {
    // An HTTP error such as 404 still resolves and is reported; a fetch that rejects reports
    // nothing, so fetched() stays empty.
    m_window.evaluate(with_bridge("fetch(" + js(path) + ").then(async (r) => report({tag: " + js("fetch:" + path) +
                                  ", status: r.status, type: r.headers.get('content-type'), body: await r.text()}));"));
  }
  std::optional<Fetched> fetched(const std::string& path) override {
    auto reports = page_reports().get("fetch:" + path);
    if (reports.empty()) return std::nullopt;
    const auto& r = reports.front();
    return Fetched{r.value("status", 0), r.value("type", ""), r.value("body", "")};
  }
  void post(const std::string&, const Poster&) override {}
  void click_link(const std::string& url, bool new_window) override {
    m_window.evaluate("(() => { const a = document.createElement('a'); a.href = " + js(url) + ";" +
                      (new_window ? " a.target = '_blank';" : "") + " document.body.appendChild(a); a.click(); })();");
  }
  void window_open(const std::string& url) override { m_window.evaluate("window.open(" + js(url) + ");"); }
  // What a window manager sends for the title bar's close button.
  void press_close_button() override {
    X11Probe probe(m_display);
    auto window = probe.wait_for_window(getpid(), std::chrono::seconds(kGuard));
    // On failure ASSERT_TRUE returns from this method, so the empty optional is not dereferenced
    // below.
    ASSERT_TRUE(window.has_value()) << "no X window of this process";
    probe.request_close(window->id);
  }
  std::string location() override { return m_window.page_url(); }

 private:
  shell::NativeWindow& m_window;
  std::string m_display;
  std::chrono::steady_clock::time_point m_last_ask{};
};

class GtkUnderTest final : public BackendUnderTest {
 public:
  std::optional<std::string> cannot(Need need) const override {
    switch (need) {
      case Need::SubFrame:
        return "WebKitGTK 4.1's script messages carry no frame: the shell checks the top page's address, "
               "which a sub-frame shares";
      case Need::ForeignOrigin:
        return "the window never leaves the app's origin (the navigation is refused), so no document of "
               "another origin can post in it";
      case Need::QuitRequest:
        return "GTK has no application-wide quit request; a SIGTERM's close is the installer's own signal watch";
      case Need::AssetFetch:
      case Need::NewWindowLinks:
        return std::nullopt;
    }
    return std::nullopt;
  }
  shell::Backend& backend() override {
    if (!m_backend) m_backend = fresh_backend();
    return *m_backend;
  }
  std::unique_ptr<shell::Backend> fresh_backend() override {
    // Sets DISPLAY before GTK connects to it. A later call finds VANTEL_CONTRACT_DISPLAY set and
    // gets the same server back.
    m_display = ensure_display();
    auto made = shell::make_backend();
    if (!made) {
      ADD_FAILURE() << "no GTK backend: " << made.error();
      // There is no backend to return and callers take a reference to it, so the process ends
      // here.
      std::abort();
    }
    return std::move(*made);
  }
  std::unique_ptr<PageSide> page(shell::NativeWindow& window) override {
    return std::make_unique<WebKitGtkPage>(window, m_display);
  }
  // xdg-open would start a browser on the test's display.
  bool opens_externally() const override { return false; }

 private:
  std::unique_ptr<shell::Backend> m_backend;
  std::string m_display;
};

}  // namespace

BackendUnderTest& backend_under_test() {
  static GtkUnderTest under_test;
  return under_test;
}

}  // namespace vantel::test::contract
