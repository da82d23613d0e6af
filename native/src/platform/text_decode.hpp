#pragma once
#include <string>
#include <string_view>

namespace vantel::platform {

// Decodes a response body to UTF-8 the way a browser decodes a document: a
// byte-order mark (UTF-8, UTF-16LE, UTF-16BE) wins; otherwise the `charset`
// parameter of `content_type`; an unknown label or none means UTF-8. Labels are
// those of the WHATWG Encoding Standard. Malformed bytes become U+FFFD.
std::string decode_text(std::string_view bytes, std::string_view content_type);

// The value of the `charset` parameter of a Content-Type header value, without
// quotes; empty when there is none.
std::string charset_parameter(std::string_view content_type);

}  // namespace vantel::platform
