#pragma once
#include <webkit2/webkit2.h>

#include "shell/backend.hpp"

namespace vantel::shell::gtk {

// GTK 3 + WebKitGTK 4.1. Made once by make_backend on the main thread after
// GTK is initialised, and kept until the process ends.
class GtkBackend final : public Backend {
 public:
  GtkBackend();

  void post(std::function<void()> task) override;
  Result<void> prepare(std::span<const unsigned char> window_icon_png, const AssetTable& assets) override;
  Result<std::unique_ptr<NativeWindow>> create_window(const NativeWindowSpec& spec, WindowSink& sink) override;
  Result<void> open_external(std::string_view url) override;
  void run_loop() override;
  void quit() override;

 private:
  WebKitWebContext* m_web_context = nullptr;  // the default context; not owned
};

}  // namespace vantel::shell::gtk
