#pragma once

namespace vantel::shell::cocoa {

// True when the process runs inside a logged-in graphical session that can
// show windows. Over ssh or from a launch daemon there is none, and AppKit
// would fail later and less clearly.
bool gui_session_available();

}  // namespace vantel::shell::cocoa
