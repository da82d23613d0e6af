#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace vantel::platform {

// Writes all of `bytes`, retrying short writes and interruptions.
Result<void> write_all(int fd, std::string_view bytes);

// Gathers many short writes to `fd` into few system calls: a write goes out
// once 64 KiB are waiting, the rest with flush(). Does not own `fd`.
class BufferedWriter {
 public:
  explicit BufferedWriter(int fd) : m_fd(fd) {}
  Result<void> write(std::string_view bytes);
  // Writes what is waiting; it is dropped either way.
  Result<void> flush();

 private:
  int m_fd;
  std::string m_buffer;
};

// Hands the file's bytes from offset `from` up to `to` to `use`, 64 KiB at a
// time, with pread (the descriptor's offset is left alone). The first error of
// `use` stops it and is returned; a file that ends before `to` is EIO.
Result<void> for_each_chunk(int fd, std::uint64_t from, std::uint64_t to,
                            const std::function<Result<void>(std::string_view)>& use);

// The whole file's bytes, or the OS description of why they cannot be had.
Result<std::string> read_file(const std::filesystem::path& path);

// At most the first `max_bytes` bytes of the file (all of a shorter one), so
// that a file of any size costs no more than that.
Result<std::string> read_file_start(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace vantel::platform
