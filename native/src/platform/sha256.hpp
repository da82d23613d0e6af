#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace vantel::platform {

// SHA-256 (FIPS 180-4), fed in pieces of any size.
class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // The digest as 64 lower-case hexadecimal digits; the object is spent afterwards.
  std::string finish_hex();

 private:
  void compress(const unsigned char* block);

  std::array<std::uint32_t, 8> m_state;
  std::array<unsigned char, 64> m_block{};
  std::size_t m_filled = 0;
  std::uint64_t m_length = 0;  // bytes fed so far
};

// The SHA-256 of everything the open file `fd` holds, read from byte 0 with
// pread (the descriptor's offset is left alone). The error is the OS description.
Result<std::string> sha256_hex_of_file(int fd);

}  // namespace vantel::platform
