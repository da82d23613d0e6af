#pragma once
#include <string>
#include <string_view>

namespace vantel::platform {

// Reads an address the way a browser's URL parser does before sending it:
// surrounding spaces and control characters go, tabs and line breaks inside
// are dropped, the fragment ("#" on) is cut off, and characters that a path or
// query may not hold (space, quotes, angle brackets, non-ASCII as UTF-8 bytes)
// are percent-encoded. Existing escapes, "&" and "=" are left as they are.
std::string normalize_url(std::string_view url);

}  // namespace vantel::platform
