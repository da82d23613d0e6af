#pragma once

namespace vantel::shell {

// The first-frame watcher runs in a script world of its own, where the page
// can neither see nor fake its channel. It is injected at document start and
// posts on the channel once the first frame after the page's load has been
// produced: rAF callbacks run before a frame is drawn, so the second one runs
// after the first has been.
inline constexpr const char* kFirstFrameWorld = "vantel-first-frame";
inline constexpr const char* kFirstFrameChannel = "vantelFirstFrame";
inline constexpr const char* kFirstFrameScript =
    "addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => "
    "webkit.messageHandlers.vantelFirstFrame.postMessage(''))), {once: true});";

// For the start-up benchmark and the window tests: when the environment sets
// VANTEL_PAINT_PROBE, log "[PROBE] first paint, monotonic_ns=<CLOCK_MONOTONIC>"
// and "[PROBE] window shown, monotonic_ns=…". Main thread.
void note_first_frame();
void note_window_shown();

}  // namespace vantel::shell
