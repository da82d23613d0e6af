/*
 * Answers POST /mp/collect: checks the two credentials among the request parameters, picks a
 * status, prints one line and, when a record path was given, writes one JSON line. create() opens
 * the record first, so a bad path comes back as an error before any request is served; add_to()
 * then routes requests to handle(), which the server may run on several threads at once. Parsing
 * and the optional delay come before the mutex; the counters, the printed line and the record are
 * handled under it, so their order agrees.
 */
#include "collector.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "console.hpp"

namespace vantel::standin {
namespace {

using Json = nlohmann::ordered_json;

// Reads the first event only. The checks must come before each [] because on a const Json a
// missing key is undefined behaviour, not an error. A value that is not a string, such as 5, also
// gives "(missing)".
std::string param_text(const Json& payload, const char* name) {
  const Json* params = nullptr;
  if (payload.is_object() && payload.contains("events") && payload["events"].is_array() && !payload["events"].empty() &&
      payload["events"][0].is_object() && payload["events"][0].contains("params")) {
    params = &payload["events"][0]["params"];
  }
  if (params == nullptr || !params->is_object() || !params->contains(name) || !(*params)[name].is_string()) {
    return "(missing)";
  }
  return (*params)[name].get<std::string>();
}

// One request, one printed line: control characters are shown escaped.
std::string one_line(const std::string& text) {
  std::string out;
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass the test for control
  // characters.
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::expected<std::unique_ptr<Collector>, std::string> Collector::create(const Options& options) {
  std::FILE* record = nullptr;
  if (!options.record_path.empty()) {
    // "w" empties an earlier record; "e" keeps the descriptor out of executed child processes.
    record = std::fopen(options.record_path.c_str(), "we");
    if (record == nullptr) {
      return std::unexpected("cannot write " + options.record_path + ": " + std::strerror(errno));
    }
  }
  return std::unique_ptr<Collector>(new Collector(options, record));
}

Collector::~Collector() {
  if (m_record != nullptr) std::fclose(m_record);
}

void Collector::add_to(httplib::Server& server) {
  server.Post("/mp/collect",
              [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
}

void Collector::handle(const httplib::Request& request, httplib::Response& response) {
  // Exactly one of each key, as the client sends them; anything else is refused.
  bool id_ok = request.get_param_value_count("measurement_id") == 1 &&
               request.get_param_value("measurement_id") == m_options.measurement_id;
  bool secret_ok =
      request.get_param_value_count("api_secret") == 1 && request.get_param_value("api_secret") == m_options.api_secret;
  std::string content_type = request.get_header_value("Content-Type");
  // When it arrived, for whoever checks the report's time stamp against it.
  const auto received_micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // With false, bad JSON gives a discarded value instead of an exception.
  Json payload = Json::parse(request.body, nullptr, false);
  bool readable = !payload.is_discarded();
  // Outside the lock: a slow answer to one report must not hold up the others.
  if (m_options.collect_delay_ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(m_options.collect_delay_ms));

  std::lock_guard lock(m_mutex);
  ++m_received;
  if (!id_ok || !secret_ok) {
    // m_accepted grows only when both credentials match. With collect_fail_first = 2, the first
    // two such requests get 500 and the third gets collect_status; a 403 in between uses up
    // neither.
    response.status = 403;
  } else if (++m_accepted <= m_options.collect_fail_first) {
    response.status = 500;
  } else {
    response.status = m_options.collect_status;
  }

  std::string line;
  if (readable) {
    line = "POST /mp/collect #" + std::to_string(m_received) + " eid=" + one_line(param_text(payload, "eid")) +
           " remark=\"" + one_line(param_text(payload, "remark")) + "\" ext2=" + one_line(param_text(payload, "ext2"));
  } else {
    line = "POST /mp/collect #" + std::to_string(m_received) + " unreadable body of " +
           std::to_string(request.body.size()) + " bytes";
  }
  line += " -> " + std::to_string(response.status);
  if (!id_ok) line += " (wrong measurement_id)";
  if (!secret_ok) line += " (wrong api_secret)";
  if (content_type != "application/json") line += " (Content-Type \"" + content_type + "\")";
  say(line);

  if (m_record != nullptr) {
    Json entry = {{"status", response.status},
                  {"content_type", content_type},
                  {"payload", readable ? payload : Json(request.body)},
                  {"received_micros", received_micros}};
    // An unreadable body is kept as a string and may hold invalid UTF-8, on which dump() would
    // throw by default; replace substitutes those bytes.
    std::string text = entry.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), m_record);
    std::fflush(m_record);
  }
}

}  // namespace vantel::standin
