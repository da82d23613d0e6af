// The backend contract over a scripted backend: no window system, a main loop
// on the test's thread, and a page that only speaks the bridge's protocol.
// What it shows is the shell's own half of each case.
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>

#include "shell/contract/backend_contract.hpp"
#include "shell/page_protocol.hpp"

namespace vantel::test::contract {
namespace {

// Stands in for a window system with a task queue run on the thread that calls run_loop, and
// windows that record scripts instead of running them. ScriptedPage plays the page on top of that:
// it hands bridge messages straight to the window's sink, then searches the recorded scripts for
// the settle and dispatch calls the shell answered with. Closing goes through the queue, so it
// takes effect once the loop runs. Page and window share the script list and the address, which
// the page changes when it navigates or posts as another origin.
class ScriptedBackend final : public shell::Backend {
 public:
  class ScriptedWindow final : public shell::NativeWindow {
   public:
    ScriptedWindow(ScriptedBackend& backend, const shell::NativeWindowSpec& spec, shell::WindowSink& sink)
        : backend(backend), sink(sink), config(spec.config), url(spec.start_url) {}
    void evaluate(const std::string& script) override { scripts.push_back(script); }
    std::string page_url() const override { return url; }
    shell::WindowFacts facts() const override {
      return {.inner_width = config.width,
              .inner_height = config.height,
              .scale = 1,
              .title = config.title,
              .visible = config.visible,
              .decorated = config.decorations,
              .resizable = config.resizable,
              .closable = config.closable};
    }
    void toggle_maximize() override {}
    // Later on the loop, as the user's close would come.
    void close() override {
      // The task may run after the window is gone. The weak token expires with `alive`, and is
      // tested before anything is read through `this`.
      backend.post([this, token = std::weak_ptr<int>(alive)] {
        if (token.expired()) return;
        sink.window_event(shell::WindowEvent::CloseRequested);
        sink.destroyed();
      });
    }

    ScriptedBackend& backend;
    shell::WindowSink& sink;
    shell::WindowConfig config;
    std::string url;
    std::vector<std::string> scripts;
    std::shared_ptr<int> alive = std::make_shared<int>();
  };

  void post(std::function<void()> task) override {
    {
      // The lock covers just the push, so tasks may be posted from other threads or from a running
      // task.
      std::lock_guard lock(m_mutex);
      m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
  }
  Result<void> prepare(std::span<const unsigned char>, const shell::AssetTable&) override { return {}; }
  Result<std::unique_ptr<shell::NativeWindow>> create_window(const shell::NativeWindowSpec& spec,
                                                             shell::WindowSink& sink) override {
    auto window = std::make_unique<ScriptedWindow>(*this, spec, sink);
    newest = window.get();
    return std::unique_ptr<shell::NativeWindow>(std::move(window));
  }
  Result<void> open_external(std::string_view) override { return {}; }
  void run_loop() override {
    std::unique_lock lock(m_mutex);
    // Lets the loop run again after an earlier quit; a quit made before this point is forgotten.
    m_quit = false;
    while (!m_quit) {
      m_wake.wait(lock, [&] { return m_quit || !m_tasks.empty(); });
      // A quit stops the loop after the current task. Tasks still queued stay there for the next
      // run.
      while (!m_tasks.empty() && !m_quit) {
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // The mutex is not recursive: a task that calls post() or quit() would deadlock if it were
        // still held.
        lock.unlock();
        try {
          // A throwing task is dropped and the loop goes on; the lock is taken again on either
          // path.
          task();
        } catch (...) {
        }
        lock.lock();
      }
    }
  }
  void quit() override {
    {
      std::lock_guard lock(m_mutex);
      m_quit = true;
    }
    m_wake.notify_one();
  }

  ScriptedWindow* newest = nullptr;

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_tasks;
  bool m_quit = false;
};

// The page's bridge as the shell's scripts drive it.
class ScriptedPage final : public PageSide {
 public:
  explicit ScriptedPage(ScriptedBackend::ScriptedWindow& window) : m_window(window) {}
  bool ready() override { return true; }
  void invoke(const std::string& tag, const std::string& method, const json& params) override {
    const auto id = m_next_id++;
    // Reusing a tag points it at the newer call, and the older call's result can no longer be
    // looked up.
    m_calls[tag] = id;
    m_window.sink.page_message(json({{"id", id}, {"method", method}, {"params", params}}).dump());
  }
  std::optional<json> outcome(const std::string& tag) override {
    auto call = m_calls.find(tag);
    if (call == m_calls.end()) return std::nullopt;
    const std::string prefix = "window.__VANTEL_INTERNAL__&&window.__VANTEL_INTERNAL__.settle(";
    for (const auto& script : m_window.scripts) {
      if (!script.starts_with(prefix)) continue;
      // Cuts the prefix and the closing ");" and parses the rest as an array:
      // "settle(3,true,null);" leaves "3,true,null", so id 3 settled ok with null.
      auto args = json::parse("[" + script.substr(prefix.size(), script.size() - prefix.size() - 2) + "]");
      if (args[0] == call->second) return json{{"ok", args[1]}, {"value", args[2]}};
    }
    return std::nullopt;
  }
  void listen(const std::string& event) override {
    // The handler is read before invoke() advances the counter, so it equals the call's own id:
    // with m_next_id at 5, both are 5 and the next call gets 6.
    invoke("listen:" + event, "plugin:event|listen", {{"event", event}, {"handler", m_next_id}});
  }
  std::vector<json> received(const std::string& event) override {
    std::vector<json> payloads;
    const std::string prefix = "window.__VANTEL_INTERNAL__&&window.__VANTEL_INTERNAL__.dispatch(";
    for (const auto& script : m_window.scripts) {
      if (!script.starts_with(prefix)) continue;
      auto args = json::parse("[" + script.substr(prefix.size(), script.size() - prefix.size() - 2) + "]");
      // Matches by event name, not by handler. The scripts are never removed, so each call returns
      // the full list from the start, in the order they were evaluated.
      if (args[0] == event) payloads.push_back(args[1]);
    }
    return payloads;
  }
  void fetch(const std::string&) override {}
  std::optional<Fetched> fetched(const std::string&) override { return std::nullopt; }
  // Another origin: the page's address is that origin's while it posts.
  void post(const std::string& message, const Poster& poster) override {
    const std::string own = m_window.url;
    m_window.url = poster.origin + "/";
    // The sink is called directly, so a look at page_url() during the call sees the poster's
    // origin; the old address is back before post() returns.
    m_window.sink.page_message(message);
    m_window.url = own;
  }
  void click_link(const std::string& url, bool new_window) override {
    // The sink is asked for both kinds of click, but the address moves only for an allowed click
    // in the same window.
    if (m_window.sink.navigation_allowed(url, shell::NavigationKind::LinkClicked, new_window) && !new_window) {
      m_window.url = url;
    }
  }
  void window_open(const std::string& url) override {
    (void)m_window.sink.navigation_allowed(url, shell::NavigationKind::Other, true);
  }
  void press_close_button() override {
    // Captures the window and its token, not this page object, so the page may be destroyed before
    // the task runs.
    m_window.backend.post([&window = m_window, token = std::weak_ptr<int>(m_window.alive)] {
      if (token.expired()) return;
      window.sink.window_event(shell::WindowEvent::CloseRequested);
      window.sink.destroyed();
    });
  }
  std::string location() override { return m_window.url; }

 private:
  ScriptedBackend::ScriptedWindow& m_window;
  std::map<std::string, std::uint64_t> m_calls;
  std::uint64_t m_next_id = 1;
};

class ScriptedUnderTest final : public BackendUnderTest {
 public:
  std::optional<std::string> cannot(Need need) const override {
    switch (need) {
      case Need::AssetFetch:
        return "the scripted backend has no web view: it serves no assets";
      case Need::SubFrame:
        return "the scripted page has no frames";
      case Need::QuitRequest:
        return "no system asks the scripted backend to quit";
      case Need::ForeignOrigin:
      case Need::NewWindowLinks:
        return std::nullopt;
    }
    return std::nullopt;
  }
  shell::Backend& backend() override { return m_backend; }
  std::unique_ptr<shell::Backend> fresh_backend() override { return std::make_unique<ScriptedBackend>(); }
  std::unique_ptr<PageSide> page(shell::NativeWindow& window) override {
    // The cast is unchecked: the window must come from a ScriptedBackend.
    return std::make_unique<ScriptedPage>(static_cast<ScriptedBackend::ScriptedWindow&>(window));
  }

 private:
  ScriptedBackend m_backend;
};

}  // namespace

BackendUnderTest& backend_under_test() {
  static ScriptedUnderTest under_test;
  return under_test;
}

}  // namespace vantel::test::contract
