#include "platform/bring_forward.hpp"

namespace vantel::platform {

// The window managers here give no program the front for another.
void bring_application_forward(pid_t) {}

}  // namespace vantel::platform
