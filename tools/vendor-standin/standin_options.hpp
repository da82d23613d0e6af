#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace vantel::standin {

// What the stand-in serves and which faults it plays; see usage().
struct Options {
  int port = 18080;
  std::string package_path;  // empty: /packages/ answers 404
  std::string package_name;  // the name in the package address; the file's own name by default
  int version_status = 200;
  std::optional<std::string> version_body;
  bool version_fail = false;
  int version_fail_first = 0;  // only the first N lookups fail; 0: as version_fail says
  std::uint64_t speed = 0;     // bytes per second, 0 = as fast as possible
  std::optional<std::uint64_t> reset_after;
  std::optional<double> reset_at;  // percent; once per run
  std::optional<double> stall_at;  // percent; once per run
  bool no_length = false;
  std::string measurement_id;
  std::string api_secret;
  int collect_status = 204;
  int collect_fail_first = 0;
  int collect_delay_ms = 0;
  std::string record_path;
  bool help = false;
  bool check_only = false;  // --check-options: parse, then exit without serving
};

// `secret_from_env` (may be null) stands in for --api-secret, so that callers can
// keep the secret out of the process list.
std::expected<Options, std::string> parse_options(int argc, char** argv, const char* secret_from_env);

std::string usage();

}  // namespace vantel::standin
