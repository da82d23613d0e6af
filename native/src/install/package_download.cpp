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
#include "platform/file_io.hpp"
#include "platform/log.hpp"
#include "platform/utf8_text.hpp"
#include "platform/os_error.hpp"

namespace vantel {
namespace {

constexpr long long kEventGapMs = 199;  // an event once more than this many whole ms have passed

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
  // Searched after the cuts, so slashes in a query do not count: "dir/a.dmg?from=x/y#top" gives
  // "a.dmg".
  const size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::string quoted_path(const std::filesystem::path& path) { return platform::debug_quoted(path.native()); }

Result<std::filesystem::path> download_package(platform::HttpClient& client, const std::string& url,
                                               shell::Window& window, InstallState& state) {
  const std::filesystem::path path = temporary_directory() / package_file_name(url);
  platform::UniqueFd file;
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
    if (auto written = platform::write_all(file.get(), chunk); !written) return fail("写入文件失败: " + written.error());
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
