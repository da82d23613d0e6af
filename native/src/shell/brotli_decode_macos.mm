// macOS: the system's Compression library (libcompression) decodes Brotli (COMPRESSION_BROTLI, from macOS 12),
// so the bundle carries no decoder of its own and stays universal.
#include "shell/brotli_decode.hpp"

#include <algorithm>
#include <compression.h>
#include <vector>

namespace vantel::shell {

bool brotli_decode_exact(std::span<const unsigned char> compressed, std::span<unsigned char> out) {
  if (out.empty()) return true;  // nothing to check: a result of 0 also means failure
  // One spare byte shows a stream that decodes to more than expected.
  std::vector<unsigned char> buffer(out.size() + 1);
  const size_t written = compression_decode_buffer(buffer.data(), buffer.size(), compressed.data(), compressed.size(),
                                                   nullptr, COMPRESSION_BROTLI);
  if (written != out.size()) return false;
  std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written), out.begin());
  return true;
}

}  // namespace vantel::shell
