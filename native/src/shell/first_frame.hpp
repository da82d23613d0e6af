#pragma once
#include <chrono>
#include <string_view>

namespace vantel::shell {

// A window is shown once its page has produced its first frame, so the user
// never sees an empty or half-drawn view; a page that never paints still gets
// its window after this long.
inline constexpr std::chrono::milliseconds kFirstFrameWait{500};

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

// For the start-up benchmark: when the environment sets VANTEL_PAINT_PROBE,
// logs "[PROBE] first paint, monotonic_ns=<CLOCK_MONOTONIC>". Main thread.
void note_first_frame();

}  // namespace vantel::shell
