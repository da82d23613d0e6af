#include "install/package_download.hpp"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <unistd.h>

#include "install/temp_dir.hpp"
#include "install/two_decimals.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "platform/os_error.hpp"

namespace vantel {
namespace {

constexpr long long kEventGapMs = 199;  // an event once more than this many whole ms have passed

std::string hex_escape(const char* pattern, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

class UniqueFd {
 public:
  UniqueFd() = default;
  ~UniqueFd() { reset(-1); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return m_fd; }
  void reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd = -1;
};

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fail(platform::last_os_error_text());
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

// Length of the valid UTF-8 character at the start of `s`, 0 when there is none.
size_t utf8_length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  size_t need = 0;
  unsigned lower = 0x80, upper = 0xBF;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    return 0;
  }
  if (s.size() <= need) return 0;
  for (size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lower || b > upper) return 0;
    lower = 0x80;
    upper = 0xBF;
  }
  return need + 1;
}

// Runs for every chunk, some seventy times per MiB: written into the caller's
// buffer, so nothing is allocated once it has grown.
void format_progress_line(std::string& line, std::uint64_t downloaded, std::size_t chunk_size, double percent) {
  char number[24];  // the longest 64-bit number has 20 digits
  line.clear();
  line += "已下载: ";
  line.append(number, std::to_chars(number, number + sizeof number, downloaded).ptr);
  line += " bytes, 当前块大小: ";
  line.append(number, std::to_chars(number, number + sizeof number, chunk_size).ptr);
  line += " bytes, 进度: ";
  append_two_decimals(line, percent);
  line += '%';
}

}  // namespace

std::string package_file_name(std::string_view url) {
  url = url.substr(0, url.find('#'));
  url = url.substr(0, url.find('?'));
  const size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::string quoted_path(const std::filesystem::path& path) {
  std::string_view rest = path.native();
  std::string out = "\"";
  while (!rest.empty()) {
    const size_t length = utf8_length(rest);
    if (length == 0) {
      out += hex_escape("\\x%02X", static_cast<unsigned char>(rest[0]));
      rest.remove_prefix(1);
      continue;
    }
    const char c = rest[0];
    if (length == 1) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            out += hex_escape("\\u{%x}", static_cast<unsigned char>(c));
          else
            out.push_back(c);
      }
    } else if (length == 2 && static_cast<unsigned char>(c) == 0xC2 && static_cast<unsigned char>(rest[1]) < 0xA0) {
      out += hex_escape("\\u{%x}", static_cast<unsigned char>(rest[1]));  // C1 controls
    } else {
      out.append(rest.substr(0, length));
    }
    rest.remove_prefix(length);
  }
  out.push_back('"');
  return out;
}

Result<std::filesystem::path> download_package(platform::HttpClient& client, const std::string& url,
                                               shell::Window& window, InstallState& state) {
  const std::filesystem::path path = temporary_directory() / package_file_name(url);
  UniqueFd file;
  std::uint64_t total = 0;
  std::uint64_t downloaded = 0;
  platform::Instant last_emission;
  std::string line;

  platform::HttpClient::StreamSink sink;
  sink.on_head = [&](int, std::optional<std::uint64_t> declared) -> Result<void> {
    if (!declared) return fail("无法获取文件大小");
    total = *declared;
    file.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) return fail(platform::last_os_error_text());
    last_emission = platform::monotonic_now();
    return {};
  };
  sink.on_chunk = [&](std::string_view chunk) -> Result<void> {
    if (auto written = write_all(file.get(), chunk); !written) return fail("写入文件失败: " + written.error());
    downloaded += chunk.size();
    const double percent = static_cast<double>(downloaded) / static_cast<double>(total) * 100.0;
    format_progress_line(line, downloaded, chunk.size(), percent);
    platform::log_line(line);
    const auto elapsed = platform::monotonic_now() - last_emission;
    if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() > kEventGapMs || downloaded == total) {
      if (auto sent = window.emit("download_progress", percent); !sent) return fail("事件发送失败: " + sent.error());
      last_emission = platform::monotonic_now();
      state.record_progress(percent);
    }
    return {};
  };

  auto streamed = client.get_stream(url, sink);
  if (!streamed) {
    const auto& error = streamed.error();
    if (error.stage == platform::HttpError::Stage::Body) return fail("读取流失败: " + error.description);
    return fail(error.description);  // a request failure, or our own sink's text
  }
  platform::log_line("下载完成: " + quoted_path(path));
  return path;
}

}  // namespace vantel
