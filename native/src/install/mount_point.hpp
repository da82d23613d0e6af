#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vantel {

// The mount point of the attached package volume in the output of `hdiutil info`:
// on the first line that holds "/Volumes/" and, somewhere after it, "Vantel",
// the rest of the line from "/Volumes/" on, taken whole (volume names hold
// spaces). The output is read as UTF-8 with U+FFFD for malformed bytes; lines end
// at a line feed, with a carriage return before it dropped.
std::optional<std::string> find_mount_point(std::string_view hdiutil_info_output);

}  // namespace vantel
