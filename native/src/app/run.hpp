#pragma once

namespace vantel {

// Assembles the window application and hands the main thread to the window
// shell's event loop. Does not return in practice: the process ends when the
// last window is gone.
void run();

}  // namespace vantel
