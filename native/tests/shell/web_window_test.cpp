// A real WebKitGTK window under a private Xvfb, driven by the fixture page
// through the harness program (native/tests/shell/window_harness.cpp).
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "window_support/window_session.hpp"
#include "window_support/x11_probe.hpp"

namespace vantel::test {
namespace {

using nlohmann::json;

// Gives the position of the first line equal to wanted, or -1 if there is none. Positions let a
// test check the order of events, but a missing line must be ruled out first, since any found
// position is greater than -1.
std::ptrdiff_t line_index(const std::vector<std::string>& lines, const std::string& wanted) {
  auto found = std::ranges::find(lines, wanted);
  return found == lines.end() ? -1 : found - lines.begin();
}

TEST(WebWindow, PageAndShellTalkThroughTheBridge) {
  WindowSession session({VANTEL_WINDOW_HARNESS, "bridge"});
  ASSERT_TRUE(session.wait_for_report("ready")) << session.output();
  // Taken once, after "ready", so whatever is checked from it must have been reported by the page
  // before that.
  auto reports = session.reports();
  ASSERT_FALSE(reports.contains("page_error")) << reports["page_error"].dump() << "\n" << session.output();

  EXPECT_EQ(reports["bridge_before_page"], "object");
  EXPECT_EQ(reports["page_size"], json({640, 444}));

  struct Case {
    const char* report;
    json expected;
  };
  // The second and third cases show that an error may be plain text or a structured value, and the
  // last that a command dropped by its handler still settles.
  const Case calls[] = {
      {"echo",
       {{"ok", true},
        {"value", {{"args", {{"text", "héllo ✓"}, {"n", 41}}}, {"state", "managed"}, {"window", "main"}}}}},
      {"unknown", {{"ok", false}, {"error", "command no_such_command not found"}}},
      {"failing", {{"ok", false}, {"error", {{"code", 7}}}}},
      {"dropped", {{"ok", false}, {"error", "command drop ended without an answer"}}},
  };
  for (const auto& c : calls) EXPECT_EQ(reports[c.report], c.expected) << "case: " << c.report;

  // Three outcomes are told apart: a known operation that was not permitted, one the shell does
  // not support at all, and a permitted one that answers with a value.
  const Case operations[] = {
      {"plugin:window|set_size", {{"ok", false}, {"error", "plugin:window|set_size not allowed"}}},
      {"plugin:window|set_position", {{"ok", false}, {"error", "plugin:window|set_position not allowed"}}},
      {"plugin:window|close", {{"ok", false}, {"error", "plugin:window|close not allowed"}}},
      {"plugin:window|start_dragging", {{"ok", false}, {"error", "plugin:window|start_dragging not allowed"}}},
      {"plugin:webview|create_webview_window",
       {{"ok", false}, {"error", "plugin:webview|create_webview_window not allowed"}}},
      {"plugin:tray|new", {{"ok", false}, {"error", "plugin:tray|new is not supported"}}},
      {"plugin:app|name", {{"ok", true}, {"value", "shell-fixture"}}},
      {"plugin:window|inner_size", {{"ok", true}, {"value", {{"width", 640}, {"height", 444}}}}},
      {"plugin:window|is_resizable", {{"ok", true}, {"value", false}}},
  };
  for (const auto& c : operations) EXPECT_EQ(reports["operations"][c.report], c.expected) << "case: " << c.report;

  // Three ticks emitted from a worker thread, one event from the page itself,
  // nothing after the unlisten.
  EXPECT_EQ(reports["ticks"], json({1, 2, 3, "from the page"}));

  const auto& assets = reports["assets"];
  EXPECT_EQ(assets["sample"]["status"], 200);
  EXPECT_EQ(assets["sample"]["type"], "application/json");
  EXPECT_EQ(assets["sample"]["body"], "{\"served\": \"from the embedded table\", \"text\": \"héllo ✓\"}\n");
  EXPECT_EQ(assets["script"], "text/javascript");
  EXPECT_EQ(assets["nested"], true);
  EXPECT_EQ(assets["fallback"], true);

  // A link to another origin goes to the system's handler; the page stays.
  EXPECT_EQ(reports["location_after_link"], "vantel://localhost/index.html");
  // The address may be recorded later than the page's reports, so poll until it appears. On a
  // timeout the comparison below fails and prints what was there.
  auto deadline = std::chrono::steady_clock::now() + kWindowGuard;
  while (session.opened_addresses().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Comparing the whole list also shows that the link was opened just once and kept its query.
  EXPECT_EQ(session.opened_addresses(), std::vector<std::string>{"http://127.0.0.1:61999/outside?from=fixture"});

  X11Probe probe(session.xvfb().display());
  // The window is found by the process id of the harness, and its size has to agree with the 640
  // by 444 that the page measured from inside.
  auto window = probe.wait_for_window(session.child().pid(), kWindowGuard);
  ASSERT_TRUE(window.has_value()) << session.output();
  EXPECT_EQ(window->width, 640);
  EXPECT_EQ(window->height, 444);
  // What keeps a window manager from resizing it.
  EXPECT_EQ(window->min_size, std::pair(640, 444));
  EXPECT_EQ(window->max_size, std::pair(640, 444));

  // From here the process has to end by itself. The output is read only after the exit, so the
  // lines checked below are complete.
  probe.request_close(window->id);
  EXPECT_EQ(session.child().wait_exit(kWindowGuard), 0) << session.output();
  auto lines = session.child().stdout_lines();
  auto close_requested = line_index(lines, "EVENT CloseRequested");
  auto destroyed = line_index(lines, "EVENT Destroyed");
  // This check makes the next one meaningful: with the request missing its index would be -1, and
  // a Destroyed line anywhere would pass.
  EXPECT_GE(close_requested, 0) << session.output();
  EXPECT_GT(destroyed, close_requested) << session.output();
  // The hook before exit runs when the window no longer exists, and its emit and close must both
  // get an error instead of failing the exit.
  EXPECT_GE(line_index(lines, "BEFORE_EXIT emit: error: the window \"main\" is gone"), 0) << session.output();
  EXPECT_GE(line_index(lines, "BEFORE_EXIT close: error: the window \"main\" is gone"), 0) << session.output();
}

// The process must end with status 0 while a worker is still printing. One case closes the window
// from outside through X11, the other from the worker itself, so both ways into the shutdown are
// covered.
TEST(WebWindow, ClosingTheLastWindowEndsTheProcessWithStatusZeroWhileWorkersRun) {
  struct Case {
    const char* name;
    const char* scenario;
    bool user_closes;
  };
  const Case cases[] = {
      {"closed by the user", "busy", true},
      {"closed from a worker thread", "busy-self-close", false},
  };
  for (const auto& c : cases) {
    WindowSession session({VANTEL_WINDOW_HARNESS, c.scenario});
    ASSERT_TRUE(session.wait_for_report("ready")) << "case: " << c.name << "\n" << session.output();
    if (c.user_closes) {
      X11Probe probe(session.xvfb().display());
      auto window = probe.wait_for_window(session.child().pid(), kWindowGuard);
      ASSERT_TRUE(window.has_value()) << "case: " << c.name;
      probe.request_close(window->id);
    }
    EXPECT_EQ(session.child().wait_exit(kWindowGuard), 0) << "case: " << c.name << "\n" << session.output();

    // Every line the busy worker wrote is whole, up to the very end.
    auto text = session.child().stdout_text();
    // Stops the test on empty output, where back() on the next line would be undefined.
    ASSERT_FALSE(text.empty()) << "case: " << c.name;
    EXPECT_EQ(text.back(), '\n') << "case: " << c.name;
    auto lines = session.child().stdout_lines();
    EXPECT_GE(line_index(lines, "EVENT CloseRequested"), 0) << "case: " << c.name << "\n" << session.output();
    EXPECT_GE(line_index(lines, "EVENT Destroyed"), 0) << "case: " << c.name;
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& l) { return l.starts_with("WORKER line "); }))
        << "case: " << c.name;
    for (const auto& line : lines) {
      // Lines torn or mixed by several threads would start with none of these prefixes. A new kind
      // of line printed by the harness in these scenarios has to be added here.
      const bool known = line.starts_with("WORKER line ") || line.starts_with("REPORT ") ||
                         line.starts_with("EVENT ") || line.starts_with("BEFORE_EXIT ") ||
                         line.starts_with("CLOSE from worker: ");
      EXPECT_TRUE(known) << "case: " << c.name << " line: " << line;
    }
    if (!c.user_closes) {
      EXPECT_GE(line_index(lines, "CLOSE from worker: ok"), 0) << "case: " << c.name;
    }
  }
}

// The window must show in both cases: with a page that paints, after its first frame, and with one
// that never does, after a limited wait. Otherwise a stalled page would leave the user without any
// window.
TEST(WebWindow, AShownWindowAppearsWithItsPagesFirstFrameOrShortlyWithoutOne) {
  struct Case {
    const char* name;
    const char* scenario;
    bool paints;
  };
  const Case cases[] = {
      {"a page that paints", "paints", true},
      {"a page that never paints", "stalled", false},
  };
  // Builds a line test for a prefix. It keeps only the pointer, which is fine for the string
  // literals passed here.
  const auto is = [](const char* prefix) {
    return [prefix](const std::string& line) { return line.starts_with(prefix); };
  };
  for (const auto& c : cases) {
    WindowSession session({VANTEL_WINDOW_HARNESS, c.scenario});
    // A window waiting for its first frame is transparent to a compositor;
    // Xvfb has none, so the shell's own line tells when it was shown.
    ASSERT_TRUE(session.child().wait_for_line(is("[PROBE] window shown"), kWindowGuard)) << "case: " << c.name << "\n"
                                                                                         << session.output();
    // Read right after the window was shown, so a page that paints must have printed its line by
    // then, and the stalled page must not have.
    EXPECT_EQ(std::ranges::any_of(session.child().stdout_lines(), is("[PROBE] first paint")), c.paints)
        << "case: " << c.name << "\n"
        << session.output();

    // The fixture page has no colour of its own: the view's shows through.
    X11Probe probe(session.xvfb().display());
    auto window = probe.wait_for_window(session.child().pid(), kWindowGuard);
    ASSERT_TRUE(window.has_value()) << "case: " << c.name << "\n" << session.output();
    std::string colour;
    auto deadline = std::chrono::steady_clock::now() + kWindowGuard;
    // The pixel may take its colour some time after the window is shown, so it is read again until
    // it matches or time runs out. The assignment keeps the last reading for the check below.
    while ((colour = probe.pixel(window->id, 600, 400)) != "32,64,128" && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(colour, "32,64,128") << "case: " << c.name;

    probe.request_close(window->id);
    // A page that never painted must not hold up the close either.
    EXPECT_EQ(session.child().wait_exit(kWindowGuard), 0) << "case: " << c.name << "\n" << session.output();
  }
}

}  // namespace
}  // namespace vantel::test
