// Stand-in for the part of Apple's Compression framework (compression.h) the
// asset decoder uses, from Apple's documentation. Syntax check only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  COMPRESSION_LZ4 = 0x100,
  COMPRESSION_ZLIB = 0x205,
  COMPRESSION_LZMA = 0x306,
  COMPRESSION_LZ4_RAW = 0x101,
  COMPRESSION_BROTLI = 0xB02,  // decoding only; macOS 12, iOS 15
  COMPRESSION_LZFSE = 0x801,
} compression_algorithm;

// Returns the bytes written to dst_buffer; 0 on failure.
size_t compression_decode_buffer(uint8_t* dst_buffer, size_t dst_size, const uint8_t* src_buffer, size_t src_size,
                                 void* scratch_buffer, compression_algorithm algorithm);

#ifdef __cplusplus
}
#endif
