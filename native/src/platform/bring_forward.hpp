#pragma once
#include <sys/types.h>

namespace vantel::platform {

// Brings the windows of the application running as `pid` to the front, where
// the system lets one program do that for another (macOS); does nothing
// elsewhere. Best effort.
void bring_application_forward(pid_t pid);

}  // namespace vantel::platform
