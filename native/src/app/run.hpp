#pragma once

namespace vantel {

// Assembles the window application and hands the main thread to the window
// shell's event loop. Does not return in practice: the process ends when the
// last window is gone. The one exception is the installer run as the
// administrator for the staged copy (`--staged-copy`): it opens no window and
// returns that command's exit status.
int run(int argc, char** argv);

}  // namespace vantel
