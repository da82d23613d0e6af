#pragma once
#include <cstddef>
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

// <state_dir>/pending_events.jsonl: one payload per line, oldest first, at
// most kMaxQueuedLines of them.
std::filesystem::path pending_events_path(const std::filesystem::path& state_dir);

// <state_dir>/pending_events.rejected: queue lines that are too long or not a
// payload, moved out of the queue and never read again; bounded in size.
std::filesystem::path rejected_events_path(const std::filesystem::path& state_dir);

inline constexpr std::size_t kMaxQueuedLines = 1000;

// Appends the payload as one line with a single write under the append lock (a
// process mutex plus flock on a lock file beside it), creating the directory
// and the file when missing, so concurrent appenders in any process never lose
// a line. A directory that is not writable refuses the payload: a queue that
// cannot be rewritten could never be flushed without sending twice. Never
// waits for the network. Errors are the OS description.
Result<void> persist_pending(const std::filesystem::path& state_dir, const TrackPayload& payload);

// First tidies the queue (blank lines dropped, lines too long or not a payload
// moved to the rejected file, the oldest beyond kMaxQueuedLines dropped with a
// log line), then sends its lines oldest first, one at a time. The first line
// that cannot be delivered stops the flush, so arrivals keep the queue's
// order. The file is read a line at a time, never whole. After every send a
// small marker file beside the queue (pending_events.sent) records how much of
// the queue's start went out; the sent lines leave the queue in one rewrite at
// the end, and a marker left by a flush that was cut short, or whose rewrite
// failed, is applied by the next flush of any process before it sends, so no
// line is sent twice. One flush runs at a time across processes; lines
// appended while it sends wait for the next one. True when every line this
// flush found is gone (a missing or unreadable queue counts as empty); false
// when one could not be delivered, or when the queue cannot be rewritten (then
// nothing is sent). Errors are the OS description of a failed rewrite; until
// it succeeds nothing more is sent.
Result<bool> flush_pending_events(platform::HttpClient& client, const std::filesystem::path& state_dir,
                                  const std::string& request_address, const platform::RetryPolicy& policy,
                                  const platform::HttpTimeouts& limits, platform::Clock& clock);

}  // namespace vantel::tracking
