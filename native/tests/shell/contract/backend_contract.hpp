// The behaviour every window-system backend owes the portable shell, as one
// table of cases (backend_contract.cpp) that each backend's test program runs
// through a BackendUnderTest of its own: the scripted backend, GTK, and Cocoa
// on GNUstep. A case a backend cannot run is skipped with the reason.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend.hpp"

namespace vantel::test::contract {

using nlohmann::json;

// Hang guard for anything a case waits for; never asserted on.
inline constexpr std::chrono::seconds kGuard{60};

// What a case may need beyond a window and its page.
enum class Need {
  AssetFetch,      // the page fetches from its own origin
  SubFrame,        // a sub-frame of the page posts a message
  ForeignOrigin,   // a document of another origin posts a message
  NewWindowLinks,  // target=_blank links and window.open
  QuitRequest,     // the system asks the application to quit
};

struct Fetched {
  int status = 0;
  std::string type;
  std::string body;
};

// Who posts a raw message: the top frame or a sub-frame, of which origin.
struct Poster {
  bool main_frame = true;
  std::string origin = "vantel://localhost";
};

// The page's and the user's side of the one window a case opens.
class PageSide {
 public:
  virtual ~PageSide() = default;
  // The document is in and its bridge answers.
  virtual bool ready() = 0;
  // The page calls `method` through its bridge; outcome() reads what the call
  // settled to ({"ok": ..., "value": ...}) once it has.
  virtual void invoke(const std::string& tag, const std::string& method, const json& params) = 0;
  virtual std::optional<json> outcome(const std::string& tag) = 0;
  // The page listens to `event` (outcome("listen:" + event) once it does);
  // the payloads it received, in order.
  virtual void listen(const std::string& event) = 0;
  virtual std::vector<json> received(const std::string& event) = 0;
  virtual void fetch(const std::string& path) = 0;
  virtual std::optional<Fetched> fetched(const std::string& path) = 0;
  // A raw bridge envelope from `poster`.
  virtual void post(const std::string& message, const Poster& poster) = 0;
  virtual void click_link(const std::string& url, bool new_window) = 0;
  virtual void window_open(const std::string& url) = 0;
  virtual void press_close_button() = 0;
  // The document's address.
  virtual std::string location() = 0;
};

class BackendUnderTest {
 public:
  virtual ~BackendUnderTest() = default;
  // Why this backend cannot give `need`; nothing when it can.
  virtual std::optional<std::string> cannot(Need need) const = 0;
  // A backend of its own for the process; the in-process cases share it.
  virtual shell::Backend& backend() = 0;
  // A fresh one for the cases that run the whole shell and end the process.
  virtual std::unique_ptr<shell::Backend> fresh_backend() = 0;
  // Runs the backend's loop until `done` (checked on the main loop) or the guard.
  virtual bool run_until(const std::function<bool()>& done);
  // The page side of the newest window `backend` created.
  virtual std::unique_ptr<PageSide> page(shell::NativeWindow& window) = 0;
  // Asks the application to quit as the system would (⌘Q, a log-out).
  virtual void request_quit() {}
  // Runs one case; a backend that needs a scope around it (a pool) gives it.
  virtual void run_case(const std::function<void()>& body) { body(); }
  // True when open_external is handed on to the real backend (else only recorded).
  virtual bool opens_externally() const { return true; }
};

// In a process that runs the whole shell: ends it with status 124 and a line
// once the guard has passed, so a close that never comes fails instead of hanging.
void end_process_after_guard();

// One fixed-size window on the fixture page, for a program named `name`.
shell::Context page_context(const std::string& name, const std::string& title);

// Defined by each backend's test program.
BackendUnderTest& backend_under_test();

}  // namespace vantel::test::contract
