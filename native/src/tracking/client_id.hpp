#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vantel::tracking {

// <state_dir>/ga_client_id.
std::filesystem::path client_id_path(const std::filesystem::path& state_dir);

// 36 characters: lowercase hexadecimal digits in groups of 8, 4, 4, 4 and 12
// joined by hyphens.
bool is_canonical_uuid(std::string_view text);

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
