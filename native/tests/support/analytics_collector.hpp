#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantel::test {

struct CollectedRequest {
  std::string path;
  std::string measurement_id;  // query values as received
  std::string api_secret;
  std::string content_type;
  std::string body;
};

// Chooses the status of request `index` (counting from 0).
using StatusRule = std::function<int(std::size_t index, const CollectedRequest& request)>;

// `statuses` for the first requests in turn, then `then` for every later one.
StatusRule statuses_in_order(std::vector<int> statuses, int then = 204);

// An analytics collection endpoint on 127.0.0.1 (port chosen by the OS) that
// records every POST and answers with an empty body and the rule's status.
// Every body is checked against the Measurement Protocol's rules
// (meets_mp_rules); one that breaks them fails the test when the collector
// goes.
class AnalyticsCollector {
 public:
  explicit AnalyticsCollector(StatusRule rule = statuses_in_order({}));
  ~AnalyticsCollector();
  AnalyticsCollector(const AnalyticsCollector&) = delete;
  AnalyticsCollector& operator=(const AnalyticsCollector&) = delete;

  // "http://127.0.0.1:<port>"
  std::string endpoint() const;
  void set_rule(StatusRule rule);
  // Runs on a server thread after a request is recorded, before the reply.
  void set_on_request(std::function<void(const CollectedRequest&)> hook);
  std::vector<CollectedRequest> requests() const;
  std::vector<std::string> bodies() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// A loopback port bound but never listening: connections are refused.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::string endpoint() const;

 private:
  int m_fd = -1;
  int m_port = 0;
};

// A loopback listener that never accepts: connections complete in the kernel's
// backlog and no byte ever comes back.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::string endpoint() const;

 private:
  int m_fd = -1;
  int m_port = 0;
};

}  // namespace vantel::test
