#pragma once
#include <cstddef>
#include <span>

namespace vantel::shell {

// Decodes one whole Brotli stream into `out`, which must be exactly as long as
// the original. False when the data is damaged or decodes to another length.
// libbrotlidec on Linux; the system's Compression framework on macOS.
bool brotli_decode_exact(std::span<const unsigned char> compressed, std::span<unsigned char> out);

}  // namespace vantel::shell
