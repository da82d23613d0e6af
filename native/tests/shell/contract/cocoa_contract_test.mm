// The backend contract over the Cocoa backend, built from the Mac's sources
// against GNUstep's AppKit, under a private Xvfb, with the WebKit double's
// scripted page as the page side (native/tests/gnustep/).
#import <AppKit/AppKit.h>
#import <WebKit/WebKit.h>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "gnustep/webkit_double.hpp"
#include "shell/contract/backend_contract.hpp"
#include "shell/contract/display.hpp"
#include "shell/shell_app.hpp"

namespace vantel::test::contract {
namespace {

namespace webkit = vantel::test::webkit;

class ScriptedWebKitPage final : public PageSide {
 public:
  bool ready() override {
    if (!webkit::document_loaded()) return false;
    for (const auto& script : webkit::injected_scripts()) {
      if (script.world.empty() && script.at_document_start && script.main_frame_only &&
          script.source.find("__VANTEL__") != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  void invoke(const std::string& tag, const std::string& method, const json& params) override {
    auto id = webkit::invoke(method, params);
    ASSERT_TRUE(id.has_value()) << "the page has no bridge";
    m_calls[tag] = *id;
  }
  std::optional<json> outcome(const std::string& tag) override {
    auto call = m_calls.find(tag);
    if (call == m_calls.end()) return std::nullopt;
    for (const auto& settled : webkit::settled()) {
      if (settled.id == call->second) return json{{"ok", settled.ok}, {"value", settled.value}};
    }
    return std::nullopt;
  }
  void listen(const std::string& event) override {
    invoke("listen:" + event, "plugin:event|listen", {{"event", event}, {"handler", ++m_handlers}});
  }
  std::vector<json> received(const std::string& event) override {
    std::vector<json> payloads;
    for (const auto& dispatched : webkit::dispatched()) {
      if (dispatched.event == event) payloads.push_back(dispatched.payload);
    }
    return payloads;
  }
  void fetch(const std::string& path) override { webkit::fetch(path); }
  std::optional<Fetched> fetched(const std::string& path) override {
    for (const auto& served : webkit::served()) {
      if (served.url == "vantel://localhost" + path) return Fetched{served.status, served.content_type, served.body};
    }
    return std::nullopt;
  }
  void post(const std::string& message, const Poster& poster) override {
    webkit::Poster from;
    from.main_frame = poster.main_frame;
    const auto scheme_end = poster.origin.find("://");
    from.protocol = poster.origin.substr(0, scheme_end);
    std::string host = poster.origin.substr(scheme_end + 3);
    if (auto colon = host.find(':'); colon != std::string::npos) {
      from.port = std::stoi(host.substr(colon + 1));
      host.resize(colon);
    }
    from.host = host;
    EXPECT_TRUE(webkit::post_message("vantel", message, from)) << "no handler on the bridge's channel";
  }
  void click_link(const std::string& url, bool new_window) override { webkit::click_link(url, new_window); }
  void window_open(const std::string& url) override { webkit::window_open(url, true); }
  // The title bar's close button: performClose: asks the delegate first.
  void press_close_button() override {
    for (NSWindow* window in [NSApp windows]) {
      if ([[window contentView] isKindOfClass:[WKWebView class]] && [window isVisible]) [window performClose:nil];
    }
  }
  std::string location() override { return webkit::page_url(); }

 private:
  std::map<std::string, std::uint64_t> m_calls;
  int m_handlers = 0;
};

class CocoaUnderTest final : public BackendUnderTest {
 public:
  std::optional<std::string> cannot(Need) const override { return std::nullopt; }
  shell::Backend& backend() override {
    if (!m_backend) m_backend = fresh_backend();
    return *m_backend;
  }
  std::unique_ptr<shell::Backend> fresh_backend() override {
    ensure_display();
    auto made = shell::make_backend();
    if (!made) {
      ADD_FAILURE() << "no Cocoa backend: " << made.error();
      std::abort();
    }
    return std::move(*made);
  }
  std::unique_ptr<PageSide> page(shell::NativeWindow&) override { return std::make_unique<ScriptedWebKitPage>(); }
  void request_quit() override { [NSApp terminate:nil]; }
  // GNUstep's NSWorkspace would start a browser of its own choosing on the display.
  bool opens_externally() const override { return false; }
  // The main thread of an AppKit program always has a pool; between loops here too.
  void run_case(const std::function<void()>& body) override {
    @autoreleasepool {
      body();
    }
  }

 private:
  std::unique_ptr<shell::Backend> m_backend;
};

shell::Context quit_context() { return page_context("quit", "quit"); }

NSApplicationTerminateReply ask_to_quit() {
  return [static_cast<id<NSApplicationDelegate>>([NSApp delegate]) applicationShouldTerminate:NSApp];
}

// A quit request's answer, asked as AppKit asks it (the answer "now" is not
// acted on here, so the process goes on).
TEST(CocoaQuit, ClosesEveryWindowThroughItsHooksAtOnceAndAnswersNow) {
  struct Case {
    const char* name;
    bool window_left;
  };
  const Case cases[] = {{"a window open", true}, {"no window left", false}};
  for (const auto& c : cases) {
    @autoreleasepool {
      auto& under = backend_under_test();
      shell::ShellApp app(under.backend(), {}, quit_context());
      ASSERT_TRUE(app.start().has_value()) << c.name;
      auto window = app.get_window("main");
      std::vector<shell::WindowEvent> events;
      ASSERT_TRUE(app.on_window_event(window, [&](shell::WindowEvent event) { events.push_back(event); }));
      if (!c.window_left) {
        ASSERT_TRUE(window->close());
        ASSERT_TRUE(under.run_until([&] { return !app.has_live_windows(); })) << c.name;
        events.clear();
      }
      EXPECT_EQ(ask_to_quit(), NSTerminateNow) << c.name;
      // Closed before the answer, no loop turn between.
      const std::vector<shell::WindowEvent> closed{shell::WindowEvent::CloseRequested, shell::WindowEvent::Destroyed};
      EXPECT_EQ(events, c.window_left ? closed : std::vector<shell::WindowEvent>{}) << c.name;
      EXPECT_FALSE(app.has_live_windows()) << c.name;
    }
  }
}

// While a hold is pending the answer is "later" and the loop keeps running;
// once it is released the answer is yes and the process ends the shell's way.
[[noreturn]] void quit_while_held() {
  end_process_after_guard();
  auto backend = backend_under_test().fresh_backend();
  shell::Backend* loop = backend.get();
  static std::atomic<bool> held{true};
  static std::atomic<bool> gone{false};
  shell::Registrations registrations;
  registrations.setup = [loop](shell::App& app) -> Result<void> {
    auto window = app.get_window("main");
    (void)app.on_window_event(window, [](shell::WindowEvent event) {
      if (event == shell::WindowEvent::CloseRequested) std::fprintf(stderr, "EVENT CloseRequested\n");
      if (event == shell::WindowEvent::Destroyed) {
        std::fprintf(stderr, "EVENT Destroyed\n");
        gone = true;
      }
    });
    app.set_exit_pending([] { return held.load(); });
    app.set_before_exit([] { std::fprintf(stderr, "BEFORE_EXIT\n"); });
    loop->post([] { [NSApp terminate:nil]; });
    std::thread([loop] {
      while (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // An answer "now" would have ended the process before this runs.
      std::atomic<bool> ran{false};
      loop->post([&ran] {
        std::fprintf(stderr, "LOOP RUNS\n");
        ran = true;
      });
      while (!ran) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::fprintf(stderr, "RELEASED\n");
      held = false;
      for (;;) pause();
    }).detach();
    return {};
  };
  auto ran = shell::run_shell(std::move(backend), std::move(registrations), quit_context());
  std::fprintf(stderr, "run_shell returned: %s\n", ran ? "ok" : ran.error().c_str());
  _exit(3);
}

TEST(CocoaQuit, WaitsForAPendingHoldWithTheLoopRunningThenEndsWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(quit_while_held(), ::testing::ExitedWithCode(0),
              "EVENT CloseRequested\nEVENT Destroyed\nLOOP RUNS\nRELEASED\nBEFORE_EXIT\n");
}

}  // namespace

BackendUnderTest& backend_under_test() {
  static CocoaUnderTest under_test;
  return under_test;
}

}  // namespace vantel::test::contract
