// The installer program itself: its fixed window and its exits.
#include <gtest/gtest.h>
#include <string>

#include "support/child_process.hpp"
#include "support/scratch_dir.hpp"
#include "window_support/window_session.hpp"
#include "window_support/x11_probe.hpp"

namespace vantel::test {
namespace {

TEST(InstallerWindow, WithoutADisplayTheProgramExits101WithOneLineOnStandardError) {
  ScratchDir dir("vantel-no-display");
  ChildProcess::Options options;
  options.argv = {VANTEL_INSTALLER};
  options.stdout_file = dir / "stdout.txt";
  options.stderr_file = dir / "stderr.txt";
  // The home, configuration and temporary directories all point into the scratch directory, which
  // keeps the run away from the real user's files.
  options.set_env = {"HOME=" + dir.path().string(), "XDG_CONFIG_HOME=" + dir.path().string(),
                     "TMPDIR=" + dir.path().string()};
  // Both variables are removed, so neither an X11 nor a Wayland session on the test machine can
  // supply a display through them.
  options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  ChildProcess child(options);
  EXPECT_EQ(child.wait_exit(kWindowGuard), 101);
  EXPECT_EQ(child.stderr_text(), "error while running the application: cannot open a display\n");
  // Standard output is checked as well, to show that the message went to standard error alone.
  EXPECT_EQ(child.stdout_text(), "");
}

TEST(InstallerWindow, OpensTheFixedMainWindowAndEndsWithStatusZeroWhenClosed) {
  WindowSession session({VANTEL_INSTALLER});
  X11Probe probe(session.xvfb().display());
  auto window = probe.wait_for_window(session.child().pid(), kWindowGuard);
  // Asserted rather than expected, because the checks below dereference the optional.
  ASSERT_TRUE(window.has_value()) << session.output();
  EXPECT_EQ(window->width, 640) << session.output();
  EXPECT_EQ(window->height, 444) << session.output();
  // Equal minimum and maximum sizes are what tell the window manager that the window cannot be
  // resized.
  EXPECT_EQ(window->min_size, std::pair(640, 444)) << session.output();
  EXPECT_EQ(window->max_size, std::pair(640, 444)) << session.output();
  EXPECT_EQ(window->title, "") << session.output();
  // Other icon sizes may be present; the test needs just this one among them.
  EXPECT_NE(std::ranges::find(window->icon_sizes, std::pair(32, 33)), window->icon_sizes.end())
      << "the compiled-in 32 x 33 window icon; sizes found: " << window->icon_sizes.size();

  // The window is asked to close instead of the process being killed, so the status checked next
  // comes from the program's own shutdown.
  probe.request_close(window->id);
  EXPECT_EQ(session.child().wait_exit(kWindowGuard), 0) << session.output();
}

}  // namespace
}  // namespace vantel::test
