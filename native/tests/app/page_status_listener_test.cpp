// What the page hears of the install, through the listener the installer sets.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/setup.hpp"
#include "support/recording_window.hpp"

namespace vantel::app {
namespace {

std::vector<std::string> heard(const test::RecordingWindow& window) {
  std::vector<std::string> out;
  // The recorded payload is an unordered nlohmann::json: its members print sorted.
  for (const auto& event : window.events()) out.push_back(event.name + " " + event.payload.dump());
  return out;
}

// Each share shown is download_progress (a JSON number with its fraction),
// sent before the install_status of the same change; other changes are
// install_status alone.
TEST(PageStatusListener, ProgressGoesBeforeTheStatusThatCarriesIt) {
  auto window = std::make_shared<test::RecordingWindow>();
  install::InstallState state;
  state.set_listener(page_status_listener(window));
  state.begin_download_phase(platform::Instant{}, "2.4.1.");
  ASSERT_TRUE(state.show_download_progress(1000, 8000));
  ASSERT_TRUE(state.show_download_progress(8000, 8000));
  state.begin_install_step(install::InstallPhase::Verifying);
  EXPECT_EQ(
      heard(*window),
      (std::vector<std::string>{
          R"(install_status {"bytes":0,"failure":null,"percent":0.0,"phase":"downloading","retry":null,"total":null})",
          "download_progress 12.5",
          R"(install_status {"bytes":1000,"failure":null,"percent":12.5,"phase":"downloading","retry":null,"total":8000})",
          "download_progress 100.0",
          R"(install_status {"bytes":8000,"failure":null,"percent":100.0,"phase":"downloading","retry":null,"total":8000})",
          R"(install_status {"bytes":8000,"failure":null,"percent":100.0,"phase":"verifying","retry":null,"total":8000})",
      }));
}

// A download_progress that cannot be sent is the download's failure: its
// error comes back and the status stays as it was.
TEST(PageStatusListener, AProgressThatCannotBeSentIsHandedBack) {
  auto window = std::make_shared<test::RecordingWindow>();
  install::InstallState state;
  state.set_listener(page_status_listener(window));
  window->fail_emit("window is gone");
  auto shown = state.show_download_progress(1000, 8000);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "window is gone");
  EXPECT_EQ(state.status(), install::InstallStatus{});
}

}  // namespace
}  // namespace vantel::app
