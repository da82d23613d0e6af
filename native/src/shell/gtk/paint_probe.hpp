#pragma once
#include <webkit2/webkit2.h>

namespace vantel::shell::gtk {

// Start-up measurement hook for the benchmarks. When the environment sets
// VANTEL_PAINT_PROBE, logs "[PROBE] first paint, monotonic_ns=<CLOCK_MONOTONIC>"
// once the first frame after the page's load has been produced. When it is not
// set this costs one getenv per window and connects nothing. Main thread only.
void attach_paint_probe(WebKitWebView* view);

}  // namespace vantel::shell::gtk
