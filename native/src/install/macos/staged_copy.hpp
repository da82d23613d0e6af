#pragma once
#include <filesystem>
#include <string_view>

#include "install/failure.hpp"
#include "install/macos/tool_run.hpp"

namespace vantel::install {

// Where a new copy of `destination` is put together before it takes the real
// name: ".<name>.incoming-<pid>" beside it, `pid` being the copying process's.
std::filesystem::path staging_path(const std::filesystem::path& destination, int pid);

// Clears what earlier runs left beside `destination`: the staging copies
// (".<name>.incoming-<pid>") and the asides (".<name>.previous-<pid>") of
// processes that are gone. When nothing stands at `destination`, the newest
// aside is first put back there: it was a whole installed copy. Best effort,
// each step logged.
void clean_leftovers(const std::filesystem::path& destination);

// Installs the bundle `app` at `destination` in one step: leftovers cleared,
// the folder's writability and room checked (the earlier copy stays until the
// new one is in place, so the whole bundle must fit beside it), `cp -R` to
// the staging name, the copy's code signature verified there as the source's
// was (team_id, limits.check), then swapped into place
// (platform::swap_into_place), and only then the earlier copy removed. A
// failure removes the staging copy and leaves `destination` as it was; a kill
// at any moment leaves the earlier or the new copy at `destination`, never a
// half one. Errors start "复制到 Applications 失败: " but for the signature's;
// the kinds are Permission (cannot write), ReadOnly, Space, Signature, Other.
FlowResult<void> staged_copy(const std::filesystem::path& app, const std::filesystem::path& destination,
                             std::string_view team_id, const ToolLimits& limits);

}  // namespace vantel::install
