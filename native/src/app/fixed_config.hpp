#pragma once
#include "shell/context.hpp"

namespace vantel::app {

// The application's fixed configuration: identity, the one window "main", the
// shell operations the page may call and the embedded page. Built once at
// start-up.
shell::Context fixed_context();

}  // namespace vantel::app
