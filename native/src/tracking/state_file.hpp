#pragma once
#include <filesystem>
#include <string_view>
#include <sys/types.h>

#include "platform/result.hpp"
#include "platform/unique_fd.hpp"

namespace vantel::tracking {

// Opens a file of the state directory with `flags` plus O_NOFOLLOW,
// O_NONBLOCK and O_CLOEXEC: never through a symbolic link, never waiting on a
// FIFO, and only ever a regular file. Anything else at the name (a directory,
// a FIFO, a link) is set aside with one "[TRACK] " log line saying what was
// found, a directory moved to "<name>.aside.<pid>.<n>", the rest removed, and
// the open is tried once more. Errors are the OS description; without O_CREAT
// a missing file is "No such file or directory (os error 2)".
Result<platform::UniqueFd> open_state_file(const std::filesystem::path& path, int flags, mode_t mode = 0666);

// A fresh temporary file for a rewrite: a leftover at `temp` is removed
// first, and the file is created with O_EXCL beside the file it will replace.
Result<platform::UniqueFd> create_state_temp(const std::filesystem::path& temp);

// Writes `bytes` to a fresh `temp`, flushes it to storage and renames it over
// `target`: a crash leaves the old content or the new. Callers serialise uses
// of the same `temp`.
Result<void> replace_state_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                std::string_view bytes);

// Reads at most `max_bytes` from the start of a state file (all of a shorter one).
Result<std::string> read_state_file_start(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace vantel::tracking
