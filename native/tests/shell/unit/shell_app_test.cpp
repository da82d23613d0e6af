/*
 * Drives ShellApp and its windows through a scripted backend, with no real window or event loop. A
 * test passes a page message, a navigation or a close to a ShellWindow; the resulting work waits
 * in the backend's queue until drain() runs it on the test's thread. The tests then compare what
 * the backend recorded: scripts, opened addresses and the number of quits. Anything that is posted
 * shows up only after a drain, so the order of calls matters.
 */
#include "shell/shell_app.hpp"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/page_protocol.hpp"
#include "shell/shell_window.hpp"

namespace vantel::shell {
namespace {

using nlohmann::json;

// A backend whose main loop is the test's own thread: posted tasks wait in a
// queue until drain() runs them, and windows only record what they are asked.
class ScriptedBackend final : public Backend {
 public:
  // Both windows append to the backend's one script list, so a test sees the order across windows
  // but not which window got a script.
  class ScriptedWindow final : public NativeWindow {
   public:
    ScriptedWindow(ScriptedBackend& backend, WindowSink& sink, std::string url)
        : m_backend(backend), m_sink(sink), m_url(std::move(url)) {}
    void evaluate(const std::string& script) override { m_backend.m_scripts.push_back(script); }
    std::string page_url() const override { return m_url; }
    // The scale of 2 makes logical and device pixels differ: 320 by 200 must reach the page as 640
    // by 400.
    WindowFacts facts() const override { return {.inner_width = 320, .inner_height = 200, .scale = 2}; }
    void toggle_maximize() override {}
    void close() override {
      // The sink hears of the request before the end, the order the close test expects. Nothing of
      // this object is used after destroyed().
      m_sink.window_event(WindowEvent::CloseRequested);
      m_sink.destroyed();
    }
    // Changes only the address that page_url() reports; the sink is not told.
    void navigate(std::string url) { m_url = std::move(url); }

   private:
    ScriptedBackend& m_backend;
    WindowSink& m_sink;
    std::string m_url;
  };

  void post(std::function<void()> task) override {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
  }
  Result<void> prepare(std::span<const unsigned char>, const AssetTable&) override { return {}; }
  Result<std::unique_ptr<NativeWindow>> create_window(const NativeWindowSpec& spec, WindowSink& sink) override {
    auto window = std::make_unique<ScriptedWindow>(*this, sink, spec.start_url);
    // Windows are kept in order of creation, and front() is used as "main". These are raw pointers
    // to windows handed to the caller, and entries are not removed on close, so use one only while
    // its window exists.
    m_windows.push_back(window.get());
    return std::unique_ptr<NativeWindow>(std::move(window));
  }
  Result<void> open_external(std::string_view url) override {
    m_opened.emplace_back(url);
    return {};
  }
  void run_loop() override {}
  // Only counts, since run_loop() returns at once and there is no loop to stop.
  void quit() override { ++m_quits; }

  // Runs the posted tasks, including those they post, on the calling thread.
  void drain() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty()) return;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
      }
      // Runs after the lock is released, because a task may post another one and post() takes the
      // same non-recursive mutex.
      task();
    }
  }

  // Guards m_tasks alone. The other records have no lock and must be touched only by the thread
  // that drains.
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
  std::vector<ScriptedWindow*> m_windows;
  std::vector<std::string> m_scripts;
  std::vector<std::string> m_opened;
  int m_quits = 0;
};

Context two_windows() {
  Context context;
  context.identity = {"Shell Test", "1.2.3", "com.example.shell-test"};
  context.windows = {{.label = "main"}, {.label = "second"}};
  // "plugin:app|version" is left out on purpose of the list, as the refused operation in the call
  // cases.
  context.allowed_operations = {"plugin:app|name", "plugin:window|inner_size", "plugin:event|emit"};
  return context;
}

// A started application with two windows. The backend is declared before the app, which is built
// on it, so it is constructed first and destroyed last.
struct Shell {
  ScriptedBackend backend;
  ShellApp app;
  explicit Shell(Registrations registrations = {}) : app(backend, std::move(registrations), two_windows()) {
    auto started = app.start();
    EXPECT_TRUE(started.has_value()) << started.error();
  }
  // Gives null once the window has closed, so callers that dereference the result need a window
  // that is still open.
  std::shared_ptr<ShellWindow> window(std::string_view label) {
    return std::static_pointer_cast<ShellWindow>(app.get_window(label));
  }
  void page_sends(std::string_view label, std::string_view message) {
    window(label)->page_message(message);
    backend.drain();
  }
};

TEST(ShellPageCalls, RoutesChecksAndAnswersEveryCall) {
  Registrations registrations;
  registrations.url_opener = UrlOpenerSettings{};
  registrations.dispatch = [](Invocation invocation) {
    if (invocation.command() == "echo") {
      invocation.resolve(invocation.args());
      return true;
    }
    if (invocation.command() == "later") {
      // Joining here makes the order certain: the answer is given before dispatch returns. The
      // test's thread is blocked meanwhile, so resolve() must not wait for the main loop or both
      // would hang.
      std::thread([invocation = std::move(invocation)]() mutable { invocation.resolve("from a worker"); }).join();
      return true;
    }
    // True means the command was taken. The invocation is destroyed here unanswered, and the page
    // must still get an error; returning false gives "not found" instead.
    if (invocation.command() == "dropped") return true;
    return false;
  };
  struct Case {
    const char* name;
    std::string page_url;
    std::string message;
    std::vector<std::string> scripts;  // what the page is sent, in order
  };
  // With two windows, one emit yields two event scripts, and the caller's answer comes after them.
  // A page of another origin and a message without an id get no script at all, not even an error.
  const Case cases[] = {
      {"command answered",
       "vantel://localhost/index.html",
       R"({"id":1,"method":"echo","params":{"a":1}})",
       {settle_script(1, true, {{"a", 1}})}},
      {"answered from another thread",
       "vantel://localhost/",
       R"({"id":2,"method":"later"})",
       {settle_script(2, true, "from a worker")}},
      {"command left unanswered",
       "vantel://localhost/",
       R"({"id":3,"method":"dropped"})",
       {settle_script(3, false, "command dropped ended without an answer")}},
      {"unknown command",
       "vantel://localhost/",
       R"({"id":4,"method":"nope"})",
       {settle_script(4, false, "command nope not found")}},
      {"allowed operation",
       "vantel://localhost/",
       R"({"id":5,"method":"plugin:app|name"})",
       {settle_script(5, true, "Shell Test")}},
      {"window query in device pixels",
       "vantel://localhost/",
       R"({"id":6,"method":"plugin:window|inner_size"})",
       {settle_script(6, true, {{"width", 640}, {"height", 400}})}},
      {"operation not allowed",
       "vantel://localhost/",
       R"({"id":7,"method":"plugin:app|version"})",
       {settle_script(7, false, "plugin:app|version not allowed")}},
      {"emit to every window",
       "vantel://localhost/",
       R"({"id":8,"method":"plugin:event|emit","params":{"event":"ping","payload":1}})",
       {event_script("ping", 1), event_script("ping", 1), settle_script(8, true, nullptr)}},
      {"emit with a bad event name",
       "vantel://localhost/",
       R"({"id":9,"method":"plugin:event|emit","params":{"event":"no spaces","payload":1}})",
       {settle_script(9, false, "invalid event name \"no spaces\"")}},
      {"foreign page", "https://example.com/", R"({"id":10,"method":"echo"})", {}},
      {"look-alike origin", "vantel://localhost.example.com/", R"({"id":11,"method":"echo"})", {}},
      {"malformed message", "vantel://localhost/", R"({"method":"echo"})", {}},
  };
  for (const auto& c : cases) {
    // A fresh shell for each case starts with an empty script list, so the whole list can be
    // compared.
    Shell shell(registrations);
    shell.backend.m_windows.front()->navigate(c.page_url);
    shell.page_sends("main", c.message);
    EXPECT_EQ(shell.backend.m_scripts, c.scripts) << "case: " << c.name;
  }
}

TEST(ShellNavigation, KeepsThePageOnItsOriginAndHandsLinksToTheSystem) {
  struct Case {
    const char* name;
    bool opener;
    std::string url;
    NavigationKind kind;
    bool new_window;
    bool allowed;
    bool opened;
  };
  // An address goes to the system only when a link was clicked, the opener is registered and the
  // address passes its rules. The page itself then stays where it is: no case is both allowed and
  // opened. An own page asked for in a new window is neither.
  const Case cases[] = {
      {"own page", true, "vantel://localhost/next.html", NavigationKind::Other, false, true, false},
      {"own page in a new window", true, "vantel://localhost/", NavigationKind::LinkClicked, true, false, false},
      {"link out", true, "https://example.com/", NavigationKind::LinkClicked, false, false, true},
      {"link out in a new window", true, "mailto:a@example.com", NavigationKind::LinkClicked, true, false, true},
      {"link out without the opener", false, "https://example.com/", NavigationKind::LinkClicked, false, false, false},
      {"script navigates out", true, "https://example.com/", NavigationKind::Other, false, false, false},
      {"scheme not for the system", true, "file:///etc/passwd", NavigationKind::LinkClicked, false, false, false},
      {"line feed after an allowed scheme", true, "https://example.com/\n-a", NavigationKind::LinkClicked, false, false,
       false},
  };
  for (const auto& c : cases) {
    Registrations registrations;
    if (c.opener) registrations.url_opener = UrlOpenerSettings{};
    Shell shell(registrations);
    EXPECT_EQ(shell.window("main")->navigation_allowed(c.url, c.kind, c.new_window), c.allowed) << "case: " << c.name;
    // Compared without a drain, so the address must be opened before navigation_allowed() returns.
    EXPECT_EQ(shell.backend.m_opened, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{})
        << "case: " << c.name;
  }
}

TEST(ShellWindows, HooksSeeTheCloseAndTheLastWindowEndsTheLoop) {
  Shell shell;
  // Holding the pointer keeps the object alive after the app forgets the window, so the later
  // calls can report the error.
  auto main = shell.window("main");
  std::vector<WindowEvent> seen;
  ASSERT_TRUE(shell.app.on_window_event(main, [&](WindowEvent event) { seen.push_back(event); }));

  ASSERT_TRUE(main->close());
  EXPECT_TRUE(seen.empty()) << "the close waits for the main loop";
  shell.backend.drain();
  EXPECT_EQ(seen, (std::vector<WindowEvent>{WindowEvent::CloseRequested, WindowEvent::Destroyed}));
  EXPECT_EQ(shell.app.get_window("main"), nullptr);
  EXPECT_EQ(shell.backend.m_quits, 0) << "a window is still open";

  EXPECT_EQ(main->emit("late", 1).error(), "the window \"main\" is gone");
  EXPECT_EQ(main->close().error(), "the window \"main\" is gone");
  EXPECT_FALSE(shell.app.on_window_event(main, [](WindowEvent) {}));
  EXPECT_EQ(shell.window("second")->emit("bad name", 1).error(), "invalid event name \"bad name\"");

  ASSERT_TRUE(shell.window("second")->close());
  shell.backend.drain();
  EXPECT_EQ(shell.backend.m_quits, 1);
  EXPECT_FALSE(shell.app.has_live_windows());
}

TEST(ShellWindows, RunsTheBeforeExitHookOnceAndSurvivesAThrowingHook) {
  Shell shell;
  int runs = 0;
  shell.app.set_before_exit([&] {
    ++runs;
    throw std::runtime_error("hook failed");
  });
  shell.app.run_before_exit();
  // The second call must do nothing although the first one ended in an exception.
  shell.app.run_before_exit();
  EXPECT_EQ(runs, 1);
}

// Workers emit and answer while the main loop closes the window under them:
// every call either queues its script or reports the window gone.
TEST(ShellWindows, EmitsFromWorkersRaceTheClose) {
  Registrations registrations;
  // Declared before the shell, because the dispatch handler refers to it and must not outlive it.
  std::vector<Invocation> held;
  registrations.dispatch = [&](Invocation invocation) {
    held.push_back(std::move(invocation));
    return true;
  };
  Shell shell(registrations);
  auto main = shell.window("main");
  for (int id = 1; id <= 8; ++id) {
    main->page_message(R"({"id":)" + std::to_string(id) + R"(,"method":"work"})");
  }
  std::vector<std::thread> workers;
  for (auto& invocation : held) {
    workers.emplace_back([invocation = std::move(invocation), main]() mutable {
      for (int i = 0; i < 50; ++i) {
        auto sent = main->emit("tick", i);
        // Both results are right, depending on whether the emit comes before or after the close,
        // but a failure must carry exactly this error.
        if (!sent) {
          EXPECT_EQ(sent.error(), "the window \"main\" is gone");
        }
      }
      invocation.resolve("done");
    });
  }
  ASSERT_TRUE(main->close());
  // The close is already queued, so the first drain carries it out; the further ones run while
  // workers may still be posting.
  for (int i = 0; i < 20; ++i) shell.backend.drain();
  for (auto& worker : workers) worker.join();
  // Collects what the workers posted after the last drain of the loop above.
  shell.backend.drain();
  EXPECT_FALSE(main->alive());
}

}  // namespace
}  // namespace vantel::shell
