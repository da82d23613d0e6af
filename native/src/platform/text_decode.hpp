#pragma once
#include <cstddef>
#include <functional>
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

// One iconv(3) call on an open conversion to UTF-8, with iconv's arguments
// and result (errno set on failure); null `src` asks for the final shift.
using ConversionStep = std::function<std::size_t(char** src, std::size_t* src_left, char** dst, std::size_t* dst_left)>;

// Converts all of `in` by calling `step` until the input and the conversion's
// final state are out. A sequence it refuses becomes U+FFFD; a call that
// reports a full buffer but moves neither pointer (a converter that makes no
// headway) ends the conversion with one U+FFFD for the rest, never loops.
std::string convert_with(std::string_view in, const ConversionStep& step);

}  // namespace vantel::platform
