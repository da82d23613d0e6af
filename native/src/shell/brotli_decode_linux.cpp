/*
 * Unpacks a Brotli stream in one libbrotlidec call.
 */
#include "shell/brotli_decode.hpp"

#include <brotli/decode.h>

namespace vantel::shell {

bool brotli_decode_exact(std::span<const unsigned char> compressed, std::span<unsigned char> out) {
  // Capacity going in, bytes written coming out, so a stream shorter than `out` fails the check
  // below.
  size_t decoded = out.size();
  auto status = BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded, out.data());
  return status == BROTLI_DECODER_RESULT_SUCCESS && decoded == out.size();
}

}  // namespace vantel::shell
