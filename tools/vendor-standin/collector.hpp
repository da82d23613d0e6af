#pragma once
#include <cstdio>
#include <expected>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <string>

#include "standin_options.hpp"

namespace vantel::standin {

// POST /mp/collect: checks the measurement id and API secret, answers with the
// chosen status and records each payload as one JSON line, with the time it
// arrived (received_micros). Never prints or
// records the secret. Must outlive the server it is added to.
class Collector {
 public:
  static std::expected<std::unique_ptr<Collector>, std::string> create(const Options& options);
  ~Collector();
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  void add_to(httplib::Server& server);

 private:
  Collector(const Options& options, std::FILE* record) : m_options(options), m_record(record) {}
  void handle(const httplib::Request& request, httplib::Response& response);

  const Options& m_options;
  std::FILE* m_record;  // null when not recording
  std::mutex m_mutex;   // orders the counter, the record and the printed lines
  int m_accepted = 0;
  int m_received = 0;
};

}  // namespace vantel::standin
