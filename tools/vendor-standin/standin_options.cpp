#include "standin_options.hpp"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantel::standin {
namespace {

// The whole text must be the number: `from_chars` stops at the first character it cannot use, so
// "80x" leaves `end` short of the end and is refused. Empty text and values too large for T come
// back through `ec`. An unsigned T refuses a minus sign.
template <class T>
std::expected<T, std::string> parse_number(std::string_view flag, std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) {
    return std::unexpected(std::string(flag) + " needs a number, got \"" + std::string(text) + "\"");
  }
  return value;
}

// `status` is tested before it is dereferenced, so a parse error passes through with its own
// message; 99 and 600 get the range message.
std::expected<int, std::string> parse_status(std::string_view flag, std::string_view text) {
  auto status = parse_number<int>(flag, text);
  if (status && (*status < 100 || *status > 599)) {
    return std::unexpected(std::string(flag) + " needs an HTTP status from 100 to 599");
  }
  return status;
}

}  // namespace

std::expected<Options, std::string> parse_options(int argc, char** argv, const char* secret_from_env) {
  Options options;
  bool version_status_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    auto value = [&]() -> std::expected<std::string_view, std::string> {
      if (i + 1 >= argc) return std::unexpected(std::string(flag) + " needs a value");
      return std::string_view(argv[++i]);
    };
    std::expected<void, std::string> ok;
    auto take = [&](auto parsed, auto& field) {
      if (!parsed) {
        ok = std::unexpected(parsed.error());
      } else {
        field = *parsed;
      }
    };
    auto take_text = [&](std::string& field) {
      auto v = value();
      if (!v) {
        ok = std::unexpected(v.error());
      } else {
        field = std::string(*v);
      }
    };
    auto take_number = [&]<class T>(T& field) {
      auto v = value();
      if (!v) {
        ok = std::unexpected(v.error());
      } else {
        take(parse_number<T>(flag, *v), field);
      }
    };
    auto take_status = [&](int& field) {
      auto v = value();
      if (!v) {
        ok = std::unexpected(v.error());
      } else {
        take(parse_status(flag, *v), field);
      }
    };

    if (flag == "--help" || flag == "-h") {
      options.help = true;
    } else if (flag == "--port") {
      take_number(options.port);
      if (ok && (options.port < 0 || options.port > 65535)) ok = std::unexpected("--port needs 0 to 65535");
    } else if (flag == "--package") {
      take_text(options.package_path);
    } else if (flag == "--package-name") {
      take_text(options.package_name);
    } else if (flag == "--version-status") {
      take_status(options.version_status);
      version_status_given = true;
    } else if (flag == "--version-body") {
      std::string body;
      take_text(body);
      options.version_body = std::move(body);
    } else if (flag == "--version-fail") {
      options.version_fail = true;
    } else if (flag == "--version-fail-first") {
      take_number(options.version_fail_first);
    } else if (flag == "--speed") {
      take_number(options.speed);
    } else if (flag == "--reset-after") {
      std::uint64_t bytes = 0;
      take_number(bytes);
      options.reset_after = bytes;
    } else if (flag == "--reset-at" || flag == "--stall-at") {
      auto v = value();
      double percent = -1;
      if (v) {
        // strtod, not from_chars: macOS's libc++ has no floating-point from_chars.
        const std::string text(*v);
        char* end = nullptr;
        const bool plain = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.');
        if (plain) percent = std::strtod(text.c_str(), &end);
        if (!plain || end != text.c_str() + text.size()) percent = -1;
      }
      if (!v) {
        ok = std::unexpected(v.error());
      } else if (percent < 0 || percent > 100) {
        ok = std::unexpected(std::string(flag) + " needs a percentage from 0 to 100, got \"" + std::string(*v) + "\"");
      } else {
        (flag == "--reset-at" ? options.reset_at : options.stall_at) = percent;
      }
    } else if (flag == "--no-length") {
      options.no_length = true;
    } else if (flag == "--measurement-id") {
      take_text(options.measurement_id);
    } else if (flag == "--api-secret") {
      take_text(options.api_secret);
    } else if (flag == "--collect-status") {
      take_status(options.collect_status);
    } else if (flag == "--collect-fail-first") {
      take_number(options.collect_fail_first);
    } else if (flag == "--collect-delay-ms") {
      take_number(options.collect_delay_ms);
    } else if (flag == "--record") {
      take_text(options.record_path);
    } else if (flag == "--check-options") {
      options.check_only = true;
    } else {
      ok = std::unexpected("unknown option " + std::string(flag));
    }
    if (!ok) return std::unexpected(ok.error());
  }
  if (options.help) return options;

  if (options.api_secret.empty() && secret_from_env != nullptr) options.api_secret = secret_from_env;
  if (options.measurement_id.empty() || options.api_secret.empty()) {
    return std::unexpected(
        "the collector needs --measurement-id and --api-secret (or VANTEL_API_SECRET in the environment)");
  }
  if (options.version_fail && !version_status_given) options.version_status = 500;
  if (options.package_name.empty() && !options.package_path.empty()) {
    options.package_name = std::filesystem::path(options.package_path).filename().string();
  }
  if (options.package_name.empty()) options.package_name = "Vantel.dmg";
  return options;
}

std::string usage() {
  return R"(usage: vendor_standin [options]
Stands in on 127.0.0.1 for the vendor's version endpoint, package host and
analytics collector. The first line on standard output is
"vendor-standin listening on http://127.0.0.1:<port>".

  --port N               port to listen on (default 18080; 0 picks a free one)
  --check-options        only check the other options: exit 0, or 2 with the
                         complaint, without serving
version endpoint  GET /api/new-version
  --version-status N     status of the reply (default 200; 500 with --version-fail)
  --version-body TEXT    reply with this raw body instead of the package address
  --version-fail         reply with an HTML error page
  --version-fail-first N reply to the first N lookups with the error page (500),
                         then as usual
package host  GET /packages/<name>
  --package PATH         the package file to serve (streamed from disk)
  --package-name NAME    name in the package address (default: the file's name)
  --speed BYTES          send at most this many bytes a second
  --reset-after BYTES    close the connection after this many body bytes, every time
  --reset-at PERCENT     break the first transfer that reaches PERCENT % of the
                         package (once); later requests resume with Range
  --stall-at PERCENT     stop sending, connection open, when the first transfer
                         reaches PERCENT % (once); the installer gives up on it
                         after its stall limit and resumes
                         Range and If-Range (ETag or Last-Modified) are honoured:
                         206 for the rest of the package, 416 past its end, 200
                         with the whole package when If-Range no longer matches
  --no-length            send the body in chunks, without Content-Length
analytics collector  POST /mp/collect
  --measurement-id ID    the measurement_id requests must carry (else 403)
  --api-secret SECRET    the api_secret requests must carry (else 403);
                         VANTEL_API_SECRET in the environment serves as well
  --collect-status N     status for accepted payloads (default 204)
  --collect-fail-first N answer the first N accepted payloads with 500
  --collect-delay-ms N   wait N ms before answering each payload (a slow collector)
  --record FILE          append one JSON line per payload received:
                         {"status":..,"content_type":..,"payload":..}
)";
}

}  // namespace vantel::standin
