#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_client.hpp"
#include "platform/result.hpp"
#include "tracking/delivery.hpp"
#include "tracking/payload.hpp"

namespace vantel::tracking {

// The lines of the queue file's text: a line ends at LF, a CR right before
// the LF is dropped, and a last line without LF counts. Views into `text`.
std::vector<std::string_view> split_queue_lines(std::string_view text);

// <per-user state dir>/pending_events.jsonl: one payload per line, oldest
// first. Worked out afresh on every call.
std::filesystem::path pending_events_path();

// Appends the payload as one line, creating the directory and the file when
// missing. The queue is replaced atomically under the append lock (a process
// mutex plus flock on a lock file beside it), so concurrent appenders in any
// process never lose a line and a crash never leaves half a line. Never waits
// for the network. Errors are the OS description.
Result<void> persist_pending(const TrackPayload& payload);

// Sends every readable queued line, oldest first, one at a time; keeps lines
// that failed or cannot be read (not UTF-8, not a payload) byte for byte, drops
// blank ones. One flush runs at a time across processes, so no line is sent
// twice by overlapping flushes; lines appended while it sends are kept. True
// when every line this flush read is gone (a missing or unreadable queue
// counts as empty). Errors are the OS description of a failed rewrite.
Result<bool> flush_pending_events(platform::HttpClient& client, const std::string& request_address,
                                  std::chrono::milliseconds retry_pause_unit = kRetryPauseUnit);

}  // namespace vantel::tracking
