// A small program around the real window shell and the fixture page, run as a
// child process by the window tests. It prints what the tests observe as log
// lines: "REPORT <json>" from the page, "EVENT <name>" from the window-event
// hook, "BEFORE_EXIT ..." from the before-exit hook.
//
//   window_harness bridge   the page exercises commands, operations and events
//   window_harness busy     workers keep running; the test closes the window
//   window_harness busy-self-close
//                           workers keep running; a worker closes the window
//   window_harness paints   a page with no colour of its own, on a coloured view,
//                           logging the first-paint probe line
//   window_harness stalled  the same with a page that never loads or paints
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>

#include "platform/log.hpp"
#include "platform/tasks.hpp"
#include "shell/application.hpp"
#include "shell/fixture_page.hpp"

namespace {

using namespace vantel;
using nlohmann::json;

struct Marker {
  std::string text;
};

// The closing worker's line would otherwise race the exit that its own close starts.
std::binary_semaphore g_worker_close_logged{0};

const char* event_name(shell::WindowEvent event) {
  switch (event) {
    case shell::WindowEvent::CloseRequested:
      return "CloseRequested";
    case shell::WindowEvent::Destroyed:
      return "Destroyed";
    case shell::WindowEvent::Focused:
      return "Focused";
    case shell::WindowEvent::Unfocused:
      return "Unfocused";
    case shell::WindowEvent::Moved:
      return "Moved";
    case shell::WindowEvent::Resized:
      return "Resized";
  }
  return "?";
}

std::string outcome(const Result<void>& result) { return result ? "ok" : "error: " + result.error(); }

// The view's colour in the first-frame scenarios; the fixture page has none.
constexpr std::uint32_t kViewColour = 0x204080;

shell::Context fixture_context(const std::string& scenario) {
  shell::WindowConfig window;
  window.label = "main";
  window.title = "";
  window.width = 640;
  window.height = 444;
  window.resizable = false;
  if (scenario == "paints" || scenario == "stalled") window.background_rgb = kViewColour;
  // Long enough that only the first frame shows the window.
  if (scenario == "paints") window.first_frame_wait = std::chrono::minutes(2);
  if (scenario == "stalled") window.url = "stalled.html";
  shell::Context context;
  context.identity = {.product_name = "shell-fixture", .version = "1.2.3", .identifier = "test.shell.fixture"};
  context.windows = {window};
  context.allowed_operations = {"plugin:event|listen", "plugin:event|unlisten",        "plugin:event|emit",
                                "plugin:app|name",     "plugin:window|inner_size",     "plugin:window|is_resizable",
                                "plugin:tray|new",     "plugin:window|toggle_maximize"};
  context.assets = test::fixture_page_assets();
  context.paint_probe = scenario == "paints" || scenario == "stalled";
  return context;
}

// Workers that never finish: one writing log lines, one blocked on a lock.
void start_busy_workers() {
  platform::spawn_detached([] {
    for (long n = 0;; ++n) {
      platform::log_line("WORKER line " + std::to_string(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  static std::mutex held;
  held.lock();
  platform::spawn_detached([] { std::lock_guard wait_forever(held); });
}

bool dispatch(shell::Invocation invocation, const std::string& scenario) {
  const auto& name = invocation.command();
  if (name == "scenario") {
    invocation.resolve(scenario);
  } else if (name == "report") {
    platform::log_line("REPORT " + invocation.args().dump());
    invocation.resolve(nullptr);
    if (invocation.args().value("name", "") == "ready" && scenario == "busy-self-close") {
      platform::spawn_detached([window = invocation.window()] {
        platform::log_line("CLOSE from worker: " + outcome(window->close()));
        g_worker_close_logged.release();
      });
    }
  } else if (name == "echo") {
    // Answered from another thread, after the dispatch has returned.
    // spawn_detached takes a copyable task; the invocation itself is move-only.
    auto moved = std::make_shared<shell::Invocation>(std::move(invocation));
    platform::spawn_detached([moved] {
      auto marker = moved->state<Marker>();
      moved->resolve(json{
          {"args", moved->args()}, {"state", marker ? marker->text : "missing"}, {"window", moved->window()->label()}});
    });
  } else if (name == "fail") {
    invocation.reject(json{{"code", 7}});
  } else if (name == "drop") {
    // Taken, but never answered.
  } else if (name == "start_ticks") {
    int count = invocation.args().value("count", 0);
    platform::spawn_detached([window = invocation.window(), count] {
      for (int n = 1; n <= count; ++n) (void)window->emit("tick", n);
      (void)window->emit("ticks_done", count);
    });
    invocation.resolve(nullptr);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "bridge";
  shell::AppBuilder builder;
  builder.manage(std::make_shared<Marker>(Marker{"managed"}));
  builder.url_opener();
  builder.setup([scenario](shell::App& app) -> Result<void> {
    auto window = app.get_window("main");
    if (!window) return fail("no window main");
    auto hooked = app.on_window_event(window, [](shell::WindowEvent event) {
      if (event == shell::WindowEvent::CloseRequested || event == shell::WindowEvent::Destroyed) {
        platform::log_line(std::string("EVENT ") + event_name(event));
      }
    });
    if (!hooked) return hooked;
    app.set_before_exit([window, scenario] {
      if (scenario == "busy-self-close") (void)g_worker_close_logged.try_acquire_for(std::chrono::seconds(20));
      platform::log_line("BEFORE_EXIT emit: " + outcome(window->emit("late", 1)));
      platform::log_line("BEFORE_EXIT close: " + outcome(window->close()));
    });
    if (scenario.starts_with("busy")) start_busy_workers();
    return {};
  });
  builder.invoke_handler(
      [scenario](shell::Invocation invocation) { return dispatch(std::move(invocation), scenario); });
  auto ran = builder.run(fixture_context(scenario));
  std::fprintf(stderr, "window_harness: %s\n", ran.error().c_str());
  return 101;
}
