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

// `text` without the query string or fragment of anything in it that looks
// like an address (a "?" or "#" after a "/" in the same word) and without any
// literal copy of `query`: error texts may echo addresses that carry secrets.
std::string without_url_queries(std::string text, std::string_view query = {});

// The query string of `url` (after "?", before any "#"); empty when none.
std::string_view url_query(std::string_view url);

}  // namespace vantel::platform
