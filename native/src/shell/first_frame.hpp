#pragma once
#include <string>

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

// Under the probe, a second script in the same world posts the document's
// `lang` each time the page sets it, so a test learns the language the page
// chose without reading pixels.
inline constexpr const char* kPageLanguageChannel = "vantelPageLanguage";
inline constexpr const char* kPageLanguageScript =
    "new MutationObserver(() => webkit.messageHandlers.vantelPageLanguage.postMessage("
    "document.documentElement.lang)).observe(document, {subtree: true, attributes: true, attributeFilter: "
    "['lang']});";

// For the start-up benchmark and the window tests, a window under the paint
// probe (Context::paint_probe) logs "[PROBE] first paint,
// monotonic_ns=<CLOCK_MONOTONIC>", "[PROBE] window shown, monotonic_ns=…" and
// "[PROBE] page language <lang>" through these. Main thread.
void note_first_frame();
void note_window_shown();
void note_page_language(const std::string& language);

}  // namespace vantel::shell
