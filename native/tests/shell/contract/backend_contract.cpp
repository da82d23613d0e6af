// The backend contract: one table of cases, run by every backend's test
// program against its own BackendUnderTest.
#include "shell/contract/backend_contract.hpp"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "shell/contract/page_reports.hpp"
#include "shell/fixture_page.hpp"
#include "shell/shell_app.hpp"

namespace vantel::test::contract {

using shell::WindowEvent;

namespace {

// Checks `done` on the main loop every few milliseconds, ending the loop once
// it holds or the guard has passed; a check left over from an earlier run finds
// its run over and does nothing.
struct LoopCheck {
  // A copy of the caller's function, but what it captured by reference still belongs to the
  // caller.
  std::function<bool()> done;
  std::chrono::steady_clock::time_point deadline;
  std::atomic<bool> active{true};
  bool satisfied = false;
};

}  // namespace

// Runs the real main loop until `done` holds or kGuard has passed, and tells which. A helper
// thread posts the checks, so `done` runs inside the loop and can look at pages and windows there.
// Call it from the main thread while the loop is not running, as it starts the loop itself.
bool BackendUnderTest::run_until(const std::function<bool()>& done) {
  if (done()) return true;
  // Shared with the posted checks, because some may still be queued when this function has
  // returned.
  auto check = std::make_shared<LoopCheck>();
  check->done = done;
  check->deadline = std::chrono::steady_clock::now() + kGuard;
  auto& loop = backend();
  // The loop can also end for another reason, such as the shell quitting once its last window is
  // gone. Until the deadline it is then started again with a new ticker.
  while (!check->satisfied && std::chrono::steady_clock::now() < check->deadline) {
    check->active = true;
    std::atomic<bool> stop{false};
    std::thread ticker([&loop, &stop, check] {
      while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        loop.post([&loop, check] {
          if (!check->active) return;
          check->satisfied = check->done();
          // The deadline has to quit the loop too, or run_loop would not return for a condition
          // that stays false.
          if (check->satisfied || std::chrono::steady_clock::now() >= check->deadline) {
            check->active = false;
            loop.quit();
          }
        });
      }
    });
    loop.run_loop();
    // `done` may go with the caller: checks still queued must not call it.
    check->active = false;
    stop = true;
    // The ticker reads `stop` on this stack frame, so it must be finished before the frame goes;
    // destroying an unjoined thread would also end the process.
    ticker.join();
  }
  return check->satisfied;
}

// Bounds a process whose main thread may hang and so cannot watch itself. `_exit` runs no
// destructors or exit handlers that could block as well, and status 124 differs from the 0 the
// exit cases expect, so a hang shows as a failure.
void end_process_after_guard() {
  std::thread([] {
    std::this_thread::sleep_for(kGuard);
    std::fprintf(stderr, "TIMED OUT: the shell did not end\n");
    std::fflush(stderr);
    _exit(124);
  }).detach();
}

PageReports& page_reports() {
  static PageReports reports;
  return reports;
}

void PageReports::add(const std::string& tag, const json& value) {
  std::lock_guard lock(m_mutex);
  m_reports[tag].push_back(value);
}

// Hands out a copy made under the lock, so a caller can go through it while more reports come in.
// An unknown tag gives an empty list and leaves no entry behind.
std::vector<json> PageReports::get(const std::string& tag) const {
  std::lock_guard lock(m_mutex);
  auto found = m_reports.find(tag);
  return found == m_reports.end() ? std::vector<json>{} : found->second;
}

void PageReports::clear() {
  std::lock_guard lock(m_mutex);
  m_reports.clear();
}

// The values here are what the cases compare against: they look the window up as "main", expect
// 640 by 444 inside, and expect the page at contract.html.
shell::Context page_context(const std::string& name, const std::string& title) {
  shell::WindowConfig window;
  window.label = "main";
  window.title = title;
  window.url = "contract.html";
  window.width = 640;
  window.height = 444;
  window.resizable = false;
  shell::Context context;
  context.identity = {.product_name = name, .version = "1.0.0", .identifier = "test.shell." + name};
  context.windows = {window};
  context.assets = fixture_page_assets();
  return context;
}

namespace {

// The exit cases match these spellings in the child's standard error, so a changed name breaks
// them.
const char* event_name(WindowEvent event) {
  switch (event) {
    case WindowEvent::CloseRequested:
      return "CloseRequested";
    case WindowEvent::Destroyed:
      return "Destroyed";
    case WindowEvent::Focused:
      return "Focused";
    case WindowEvent::Unfocused:
      return "Unfocused";
    case WindowEvent::Moved:
      return "Moved";
    case WindowEvent::Resized:
      return "Resized";
  }
  return "?";
}

shell::Context fixture_context() {
  auto context = page_context("contract", "backend contract");
  context.windows.front().maximizable = false;
  // The page's echo and report commands are not in this list; dispatch_into answers them.
  context.allowed_operations = {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit"};
  return context;
}

// Every command the page's calls reach, and the page's own reports.
struct Commands {
  std::mutex mutex;
  std::vector<json> echoes;
  std::vector<json> seen_echoes() {
    std::lock_guard lock(mutex);
    return echoes;
  }
};

// Returns true for a command it took and false for one it does not know, which the page then sees
// as "not found". The closure shares ownership of `commands`, so the record lasts as long as
// either the shell or the harness needs it.
shell::CommandDispatch dispatch_into(std::shared_ptr<Commands> commands) {
  return [commands](shell::Invocation invocation) {
    if (invocation.command() == "echo") {
      {
        std::lock_guard lock(commands->mutex);
        commands->echoes.push_back(invocation.args());
      }
      // Recorded first and answered second: once the page has its answer, the echo is in the list.
      // The lock is released by then, so nothing the answer sets off meets a held mutex.
      invocation.resolve(invocation.args());
      return true;
    }
    if (invocation.command() == "report") {
      page_reports().add(invocation.args().value("tag", ""), invocation.args());
      invocation.resolve(nullptr);
      return true;
    }
    return false;
  };
}

// Forwards to the backend under test and keeps what the contract looks at.
class RecordingBackend final : public shell::Backend {
 public:
  // The shell gets and owns this wrapper, while the page side of a backend needs the window the
  // backend really made; inner() gives access to that one.
  class Window final : public shell::NativeWindow {
   public:
    explicit Window(std::unique_ptr<shell::NativeWindow> inner) : m_inner(std::move(inner)) {}
    void evaluate(const std::string& script) override { m_inner->evaluate(script); }
    std::string page_url() const override { return m_inner->page_url(); }
    shell::WindowFacts facts() const override { return m_inner->facts(); }
    void toggle_maximize() override { m_inner->toggle_maximize(); }
    void close() override { m_inner->close(); }
    shell::NativeWindow& inner() { return *m_inner; }

   private:
    std::unique_ptr<shell::NativeWindow> m_inner;
  };

  RecordingBackend(BackendUnderTest& under_test) : m_under_test(under_test), m_inner(under_test.backend()) {}

  void post(std::function<void()> task) override { m_inner.post(std::move(task)); }
  // Once per process, as the interface asks; every case's shell serves the same
  // fixture table, which lives on here.
  Result<void> prepare(std::span<const unsigned char> icon, const shell::AssetTable& assets) override {
    // The order matters, as the second static is initialised from the first. Later calls return
    // the first result without using their arguments, so a failed first call is reported to every
    // later case in the process as well.
    static const shell::AssetTable kept = assets;
    static const Result<void> prepared = m_inner.prepare(icon, kept);
    return prepared;
  }
  Result<std::unique_ptr<shell::NativeWindow>> create_window(const shell::NativeWindowSpec& spec,
                                                             shell::WindowSink& sink) override {
    auto window = m_inner.create_window(spec, sink);
    if (!window) return window;
    auto wrapped = std::make_unique<Window>(std::move(*window));
    // A plain pointer, valid while the shell keeps the wrapper. Entries are not taken out when a
    // window goes, so the size counts all windows made through this backend.
    m_windows.push_back(&wrapped->inner());
    return std::unique_ptr<shell::NativeWindow>(std::move(wrapped));
  }
  Result<void> open_external(std::string_view url) override {
    {
      std::lock_guard lock(m_mutex);
      m_opened.emplace_back(url);
    }
    // The address is recorded whether or not the system is asked to open it, and the real result
    // is dropped: the cases compare what the shell wanted opened, not whether a browser came up.
    if (m_under_test.opens_externally()) (void)m_inner.open_external(url);
    return {};
  }
  void run_loop() override { m_inner.run_loop(); }
  void quit() override {
    // run_until quits the inner backend directly, so its own quits are not counted here.
    ++m_quits;
    m_inner.quit();
  }

  std::vector<std::string> opened() {
    std::lock_guard lock(m_mutex);
    return m_opened;
  }
  std::vector<shell::NativeWindow*> m_windows;
  std::atomic<int> m_quits{0};

 private:
  BackendUnderTest& m_under_test;
  shell::Backend& m_inner;
  std::mutex m_mutex;
  std::vector<std::string> m_opened;
};

// One case's shell: the fixture page in one window of the backend under test.
class Harness {
 public:
  // Starts the shell, hooks the window's events and waits for the page, in that order, so a case
  // begins with a page that can take calls. If the start fails, `window` and `page` stay null and
  // `ready` stays false. A constructor cannot use the ASSERT macros, hence ADD_FAILURE and a
  // return.
  explicit Harness(BackendUnderTest& under_test)
      : under(under_test), recording(under_test), m_commands(std::make_shared<Commands>()) {
    // The reports are shared by the whole process, so those of an earlier case would be taken for
    // this page's.
    page_reports().clear();
    shell::Registrations registrations;
    registrations.url_opener = shell::UrlOpenerSettings{};
    registrations.dispatch = dispatch_into(m_commands);
    app = std::make_unique<shell::ShellApp>(recording, std::move(registrations), fixture_context());
    auto started = app->start();
    if (!started) {
      ADD_FAILURE() << "the shell did not start: " << started.error();
      return;
    }
    window = app->get_window("main");
    // Focus and moves come as the window system pleases: only the close is the contract's.
    auto hooked = app->on_window_event(window, [this](WindowEvent event) {
      if (event != WindowEvent::CloseRequested && event != WindowEvent::Destroyed) return;
      std::lock_guard lock(m_mutex);
      m_events.push_back(event);
    });
    EXPECT_TRUE(hooked.has_value());
    // The last window recorded is the one the start above has just made.
    page = under.page(*recording.m_windows.back());
    ready = under.run_until([this] { return page->ready(); });
    EXPECT_TRUE(ready) << "the page never got ready";
  }

  // Closes the window and waits until it is gone. Members are destroyed in reverse order, so
  // m_events goes before `app`, and the window's hook must not write to it after that. The wait
  // also keeps this window out of the next case.
  ~Harness() {
    if (app && app->has_live_windows()) {
      (void)window->close();
      under.run_until([this] { return !app->has_live_windows(); });
    }
  }

  std::vector<WindowEvent> events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  std::vector<json> echoes() { return m_commands->seen_echoes(); }

  // Waits for the page's call `tag` to settle.
  std::optional<json> call(const std::string& tag, const std::string& method, const json& params) {
    page->invoke(tag, method, params);
    under.run_until([&] { return page->outcome(tag).has_value(); });
    // Empty if the guard passed first. The wait ends as soon as `tag` has an outcome, so the cases
    // give each call in a page its own tag.
    return page->outcome(tag);
  }

  BackendUnderTest& under;
  // Declared before `app`, which uses it by reference, so that it is built earlier and destroyed
  // later.
  RecordingBackend recording;
  std::unique_ptr<shell::ShellApp> app;
  shell::WindowPtr window;
  std::unique_ptr<PageSide> page;
  bool ready = false;

 private:
  std::shared_ptr<Commands> m_commands;
  std::mutex m_mutex;
  std::vector<WindowEvent> m_events;
};

// Read in binary so that the body can be compared byte for byte. A file that cannot be opened
// gives an empty string, which then fails the comparison.
std::string fixture_file(const std::string& name) {
  std::ifstream in(std::string(VANTEL_TEST_DIR) + "/fixtures/shell-page/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The whole shell (run_shell) in a process of its own, ended by `trigger`
// once the loop runs; the hooks print what a case expects on standard error.
[[noreturn]] void run_whole_shell(BackendUnderTest& under_test, bool quit_request) {
  // Comes first, so that a hang while the backend is being made is bounded too.
  end_process_after_guard();
  auto backend = under_test.fresh_backend();
  // Taken before the backend is moved into run_shell, since setup still needs to post to it.
  shell::Backend* loop = backend.get();
  shell::Registrations registrations;
  registrations.setup = [&under_test, loop, quit_request](shell::App& app) -> Result<void> {
    auto window = app.get_window("main");
    auto hooked = app.on_window_event(window, [](WindowEvent event) {
      if (event == WindowEvent::CloseRequested || event == WindowEvent::Destroyed) {
        std::fprintf(stderr, "EVENT %s\n", event_name(event));
      }
    });
    if (!hooked) return hooked;
    app.set_before_exit([] { std::fprintf(stderr, "BEFORE_EXIT\n"); });
    if (quit_request) {
      // Posted rather than called, so the request arrives in the running loop and not in the
      // middle of setup.
      loop->post([&under_test] { under_test.request_quit(); });
    } else {
      // The thread holds its own copy of the window handle, because it may outlast this setup
      // function.
      std::thread([window] { (void)window->close(); }).detach();
    }
    return {};
  };
  // On the expected path run_shell ends the process itself with status 0. If it returns, the
  // reason is printed and status 3 makes the exit case fail with that text in its output.
  auto ran = shell::run_shell(std::move(backend), std::move(registrations), fixture_context());
  std::fprintf(stderr, "run_shell returned: %s\n", ran ? "ok" : ran.error().c_str());
  std::fflush(stderr);
  _exit(3);
}

// The query is there to show that the address reaches the system's opener unchanged.
constexpr const char* kOutside = "http://127.0.0.1:61999/outside?from=contract";

// `run` is a plain function pointer, so a case body must be a lambda without captures. `name`
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Case {
  const char* name;
  void (*run)(BackendUnderTest&);
};

const Case kCases[] = {
    {"WindowFromTheFixedConfiguration",
     [](BackendUnderTest& under) {
       Harness shell(under);
       auto& native = *shell.recording.m_windows.back();
       // Showing the window may take some turns of the loop, so the facts below are read after it
       // has become visible.
       ASSERT_TRUE(under.run_until([&] { return native.facts().visible; })) << "the window was never shown";
       auto facts = native.facts();
       EXPECT_EQ(facts.inner_width, 640);
       EXPECT_EQ(facts.inner_height, 444);
       EXPECT_FALSE(facts.resizable);
       EXPECT_TRUE(facts.closable);
       EXPECT_TRUE(facts.decorated);
       EXPECT_EQ(facts.title, "backend contract");
       EXPECT_EQ(shell.page->location(), "vantel://localhost/contract.html");
     }},
    {"AssetsServedWithTheirTypes",
     [](BackendUnderTest& under) {
       // Asked before the harness is built, so a skipped case opens no window.
       if (auto why = under.cannot(Need::AssetFetch)) GTEST_SKIP() << *why;
       Harness shell(under);
       struct Asset {
         const char* path;
         const char* type;
         std::string body;
       };
       const Asset assets[] = {
           {"/sample.json", "application/json", fixture_file("sample.json")},
           {"/assets/fixture.js", "text/javascript", fixture_file("assets/fixture.js")},
           {"/assets/fixture.css", "text/css", fixture_file("assets/fixture.css")},
       };
       // All fetches are started before the first is awaited, so the answers must reach the right
       // path even when they overlap.
       for (const auto& asset : assets) shell.page->fetch(asset.path);
       for (const auto& asset : assets) {
         ASSERT_TRUE(under.run_until([&] { return shell.page->fetched(asset.path).has_value(); })) << asset.path;
         auto got = *shell.page->fetched(asset.path);
         EXPECT_EQ(got.status, 200) << asset.path;
         EXPECT_EQ(got.type, asset.type) << asset.path;
         EXPECT_EQ(got.body, asset.body) << asset.path;
       }
     }},
    {"APageCommandIsAnswered",
     [](BackendUnderTest& under) {
       Harness shell(under);
       // The accented letter and the tick show that UTF-8 survives both directions, and 41 must
       // come back as a number, not as text.
       const json args = {{"text", "héllo ✓"}, {"n", 41}};
       EXPECT_EQ(shell.call("echo", "echo", args), json({{"ok", true}, {"value", args}}));
       EXPECT_EQ(shell.call("unknown", "no_such_command", json::object()),
                 json({{"ok", false}, {"value", "command no_such_command not found"}}));
     }},
    {"AnEventIsDelivered",
     [](BackendUnderTest& under) {
       Harness shell(under);
       shell.page->listen("tick");
       // An event sent before the page's listener is registered could be missed, so the listen
       // call has to settle first.
       ASSERT_TRUE(under.run_until([&] { return shell.page->outcome("listen:tick").has_value(); }));
       // Joined while the loop stands still: emit must return without waiting for the main thread,
       // or this would deadlock.
       std::thread([window = shell.window] { (void)window->emit("tick", json{{"n", 7}}); }).join();
       ASSERT_TRUE(under.run_until([&] { return !shell.page->received("tick").empty(); }));
       EXPECT_EQ(shell.page->received("tick"), std::vector<json>{json({{"n", 7}})});
     }},
    {"MessagesFromElsewhereReachNoCommand",
     [](BackendUnderTest& under) {
       struct Source {
         const char* name;
         Need need;
         Poster poster;
       };
       const Source sources[] = {
           {"a sub-frame of the page's own origin", Need::SubFrame, {.main_frame = false}},
           {"a document of another origin", Need::ForeignOrigin, {.origin = "https://example.com"}},
           {"a look-alike host", Need::ForeignOrigin, {.origin = "vantel://localhost.example.com"}},
           {"the page's host on a port", Need::ForeignOrigin, {.origin = "vantel://localhost:8080"}},
       };
       std::string skipped;
       Harness shell(under);
       int posted = 0;
       for (const auto& source : sources) {
         if (auto why = under.cannot(source.need)) {
           skipped += std::string(source.name) + ": " + *why + "; ";
           continue;
         }
         ++posted;
         // Ids go up from 901 with the messages really sent, so no two posts share one.
         shell.page->post(json({{"id", 900 + posted}, {"method", "echo"}, {"params", {{"from", source.name}}}}).dump(),
                          source.poster);
       }
       // Skips the case just when no source could be posted. With some of them run, the case
       // counts and the rest are printed at its end.
       if (posted == 0) GTEST_SKIP() << skipped;
       // The page's own call after them: once it is answered, they were handled too.
       ASSERT_TRUE(shell.call("after", "echo", {{"from", "the page"}}).has_value());
       // Exactly one echo may be there: a single foreign message that got through would add a
       // second.
       EXPECT_EQ(shell.echoes(), std::vector<json>{json({{"from", "the page"}})});
       if (!skipped.empty()) std::printf("not run here: %s\n", skipped.c_str());
     }},
    {"LinksOutGoToTheSystemAndThePageStays",
     [](BackendUnderTest& under) {
       Harness shell(under);
       std::vector<std::string> expected{kOutside};
       shell.page->click_link(kOutside, false);
       if (!under.cannot(Need::NewWindowLinks)) {
         const std::string blank = std::string(kOutside) + "&target=_blank";
         shell.page->click_link(blank, true);
         // A script's window.open is no link: nothing opens, no window is made.
         shell.page->window_open(std::string(kOutside) + "&by=script");
         expected.push_back(blank);
       }
       // Waits for at least the expected number, so that an extra address fails in the comparison
       // below and not by running into the guard.
       ASSERT_TRUE(under.run_until([&] { return shell.recording.opened().size() >= expected.size(); }));
       // One more round trip: whatever else was due has happened.
       ASSERT_TRUE(shell.call("barrier", "echo", json::object()).has_value());
       EXPECT_EQ(shell.recording.opened(), expected);
       EXPECT_EQ(shell.page->location(), "vantel://localhost/contract.html");
       EXPECT_EQ(shell.recording.m_windows.size(), 1u);
     }},
    {"TheCloseButtonReportsThenTheWindowGoesAndTheLoopEnds",
     [](BackendUnderTest& under) {
       Harness shell(under);
       shell.page->press_close_button();
       ASSERT_TRUE(under.run_until([&] { return !shell.app->has_live_windows(); })) << "the window stayed";
       EXPECT_EQ(shell.events(), (std::vector<WindowEvent>{WindowEvent::CloseRequested, WindowEvent::Destroyed}));
       // At least one, because the contract does not limit how often the shell asks the loop to
       // quit.
       EXPECT_GE(shell.recording.m_quits.load(), 1);
       // The handle outlives the window itself, and using it then must give this error.
       EXPECT_EQ(shell.window->emit("late", 1).error(), "the window \"main\" is gone");
     }},
    {"AQuitRequestClosesPolitelyAndEndsWithStatusZero",
     [](BackendUnderTest& under) {
       if (auto why = under.cannot(Need::QuitRequest)) GTEST_SKIP() << *why;
       // Runs in a child process, whose standard error must contain the three lines one after
       // another: the window goes first, then the hook before the exit runs.
       EXPECT_EXIT(run_whole_shell(under, true), ::testing::ExitedWithCode(0),
                   "EVENT CloseRequested\nEVENT Destroyed\nBEFORE_EXIT\n");
     }},
    {"TheLastWindowGoneEndsTheProcessWithStatusZero",
     [](BackendUnderTest& under) {
       // The same end is reached from a close made on another thread, with no quit request at all.
       EXPECT_EXIT(run_whole_shell(under, false), ::testing::ExitedWithCode(0),
                   "EVENT CloseRequested\nEVENT Destroyed\nBEFORE_EXIT\n");
     }},
    {"ATaskPostedFromAnotherThreadRunsOnTheMainThread",
     [](BackendUnderTest& under) {
       auto& loop = under.backend();
       const auto main_thread = std::this_thread::get_id();
       auto ran_on = std::make_shared<std::optional<std::thread::id>>();
       auto order = std::make_shared<std::vector<int>>();
       // Joined before the loop runs, so post has to queue the tasks and return. The results are
       // shared with the tasks, which could still be queued if the case gives up, and they need no
       // lock when tasks and check both run on the main thread.
       std::thread([&loop, ran_on, order] {
         for (int n = 1; n <= 3; ++n)
           loop.post([n, ran_on, order] {
             *ran_on = std::this_thread::get_id();
             order->push_back(n);
           });
       }).join();
       ASSERT_TRUE(under.run_until([&] { return order->size() == 3; }));
       EXPECT_EQ(**ran_on, main_thread);
       EXPECT_EQ(*order, (std::vector<int>{1, 2, 3}));
     }},
};

// GoogleTest finds this by argument lookup; without it a failure would show the case as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BackendContract : public ::testing::TestWithParam<Case> {};

TEST_P(BackendContract, Holds) {
  // A death test's child starts afresh (a new process running this test
  // alone): a forked child would share the parent's connection to the display.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto& under_test = backend_under_test();
  // The body is handed over as a callback, so each backend can put its own surroundings around a
  // case.
  under_test.run_case([&] { GetParam().run(under_test); });
}

INSTANTIATE_TEST_SUITE_P(Cases, BackendContract, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace vantel::test::contract
