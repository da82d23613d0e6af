#pragma once
#include <filesystem>
#include <string>

namespace vantel::tracking {

// The identifier stored in `file` (its UTF-8 text trimmed of white space) when
// that is a canonical UUID, or else a new random UUID that is written there as
// the whole content; replacing a stored text that is not blank is logged.
// Never fails: when the file cannot be written the new identifier serves only
// the caller.
std::string load_or_create_client_id(const std::filesystem::path& file);

// The client identifier of `state_dir`, loaded or created by the process's
// first call for that directory. Concurrent first callers wait for that one
// initialisation; the text never changes afterwards and lives until the
// process ends.
const std::string& client_id(const std::filesystem::path& state_dir);

}  // namespace vantel::tracking
