/*
 * Moves bytes between descriptors or paths and memory, with failures returned as the OS error
 * text. The read and write loops retry after EINTR and advance by the count the kernel reports,
 * since one call may move less than asked. BufferedWriter sends its bytes out through write_all,
 * and read_file turns the nullopt of read_file_if_exists into an ENOENT error.
 */
#include "platform/file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "platform/system.hpp"
#include "platform/unique_fd.hpp"

namespace vantel::platform {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The file's bytes; nullopt when it does not exist. Other failures are the OS
// description.
Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Only ENOENT counts as absent; a denied permission, for one, is still an error.
    if (errno == ENOENT) return std::optional<std::string>{};
    return fail(last_os_error_text());
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<void> BufferedWriter::write(std::string_view bytes) {
  m_buffer.append(bytes);
  // Checked after the append: 60 KiB waiting plus 10 KiB more go out together as 70 KiB.
  return m_buffer.size() >= kChunk ? flush() : Result<void>{};
}

Result<void> BufferedWriter::flush() {
  auto written = write_all(m_fd, m_buffer);
  // After a failure part of the buffer may already be written, so keeping it could send those
  // bytes twice.
  m_buffer.clear();
  return written;
}

Result<void> for_each_chunk(int fd, std::uint64_t from, std::uint64_t to,
                            const std::function<Result<void>(std::string_view)>& use) {
  std::string chunk(kChunk, '\0');
  for (std::uint64_t at = from; at < to;) {
    // The cap keeps the last read inside the range: 0 to 100000 asks for 65536 bytes, then 34464.
    const ssize_t got =
        ::pread(fd, chunk.data(), std::min<std::uint64_t>(chunk.size(), to - at), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 sets no errno, so the error is named here.
    if (got <= 0) return fail(got < 0 ? last_os_error_text() : os_error_text(EIO));
    if (auto used = use(std::string_view(chunk.data(), static_cast<std::size_t>(got))); !used) return used;
    at += static_cast<std::uint64_t>(got);
  }
  return {};
}

Result<std::string> read_file(const std::filesystem::path& path) {
  auto bytes = read_file_if_exists(path);
  if (!bytes) return fail(std::move(bytes.error()));
  if (!*bytes) return fail(os_error_text(ENOENT));
  return std::move(**bytes);
}

Result<std::string> read_file_start(const std::filesystem::path& path, std::size_t max_bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(last_os_error_text());
  std::string bytes(max_bytes, '\0');
  std::size_t got_total = 0;
  while (got_total < max_bytes) {
    ssize_t got = ::read(fd.get(), bytes.data() + got_total, max_bytes - got_total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    if (got == 0) break;
    got_total += static_cast<std::size_t>(got);
  }
  // Cuts the zero filling left when the file ends before `max_bytes`.
  bytes.resize(got_total);
  return bytes;
}

}  // namespace vantel::platform
