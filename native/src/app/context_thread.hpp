#pragma once
#include "shell/context.hpp"

namespace vantel::app {

// Builds the fixed context on a thread of its own with an 8 MiB stack and
// waits for it. A thread that cannot be created, or a build that fails on it,
// is fatal (status 101).
shell::Context build_context_on_own_thread();

}  // namespace vantel::app
