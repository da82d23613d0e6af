/*
 * Provides local endpoints for tests that send analytics: a collector that records and answers
 * POST requests, a port that refuses connections and a listener that stays silent. The collector's
 * HTTP server runs on its own thread, and one mutex covers the state it shares with the test.
 * Bodies that break a rule are gathered during the run and reported as failures in the destructor.
 */
#include "support/analytics_collector.hpp"

#include <chrono>
#include <httplib.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "support/loopback_socket.hpp"
#include "support/mp_rules.hpp"

namespace vantel::test {

StatusRule statuses_in_order(std::vector<int> statuses, int then) {
  return [statuses = std::move(statuses), then](std::size_t index, const CollectedRequest&) {
    // With statuses {500, 503} and then = 204, requests 0 and 1 get 500 and 503, and request 2
    // onwards gets 204.
    return index < statuses.size() ? statuses[index] : then;
  };
}

struct AnalyticsCollector::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  StatusRule rule;
  std::function<void(const CollectedRequest&)> hook;
  std::vector<CollectedRequest> requests;
  std::vector<std::string> broken_rules;  // of bodies that break the Measurement Protocol's rules
};

AnalyticsCollector::AnalyticsCollector(StatusRule rule) : m_impl(std::make_unique<Impl>()) {
  m_impl->rule = std::move(rule);
  m_impl->server.Post(".*", [impl = m_impl.get()](const httplib::Request& req, httplib::Response& res) {
    CollectedRequest request{req.path, req.get_param_value("measurement_id"), req.get_param_value("api_secret"),
                             req.get_header_value("Content-Type"), req.body};
    std::function<void(const CollectedRequest&)> hook;
    int status = 0;
    // Every body any test sends meets the documented rules.
    auto rules = meets_mp_rules(request.body);
    {
      std::lock_guard lock(impl->mutex);
      if (!rules) impl->broken_rules.push_back(rules.message());
      // The size before the push is the request's index, counted from 0. The rule runs under the
      // lock, so it must not call back into the collector, which would deadlock.
      status = impl->rule(impl->requests.size(), request);
      impl->requests.push_back(request);
      hook = impl->hook;
    }
    // Called on a copy and without the lock, so the hook may use requests() or set_rule(). A new
    // rule applies from the next request, as this status is already chosen.
    if (hook) hook(request);
    res.status = status;
  });
  m_impl->port = m_impl->server.bind_to_any_port("127.0.0.1");
  // Thrown before the thread starts, so no running thread is left behind.
  if (m_impl->port <= 0) throw std::runtime_error("the collector could not bind");
  m_impl->thread = std::thread([impl = m_impl.get()] { impl->server.listen_after_bind(); });
}

AnalyticsCollector::~AnalyticsCollector() {
  // stop() is a no-op until the accept loop runs; give it a bounded moment.
  for (int i = 0; i < 2000 && !m_impl->server.is_running(); ++i) {
    // At most 2000 waits of 5 ms, about 10 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m_impl->server.stop();
  m_impl->thread.join();
  // Read without the lock, since the server thread has been joined.
  for (const auto& broken : m_impl->broken_rules) ADD_FAILURE() << "a collected body breaks a rule: " << broken;
}

std::string AnalyticsCollector::endpoint() const { return loopback_endpoint(m_impl->port); }

void AnalyticsCollector::set_rule(StatusRule rule) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->rule = std::move(rule);
}

void AnalyticsCollector::set_on_request(std::function<void(const CollectedRequest&)> hook) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->hook = std::move(hook);
}

std::vector<CollectedRequest> AnalyticsCollector::requests() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->requests;
}

std::vector<std::string> AnalyticsCollector::bodies() const {
  std::vector<std::string> bodies;
  for (auto& request : requests()) bodies.push_back(request.body);
  return bodies;
}

// The socket stays open for the object's lifetime, which keeps the port from being given to
// another program.
RefusingPort::RefusingPort() { m_fd = bind_loopback(false, m_port); }
RefusingPort::~RefusingPort() { ::close(m_fd); }
std::string RefusingPort::endpoint() const { return loopback_endpoint(m_port); }

SilentListener::SilentListener() { m_fd = bind_loopback(true, m_port); }
SilentListener::~SilentListener() { ::close(m_fd); }
std::string SilentListener::endpoint() const { return loopback_endpoint(m_port); }

}  // namespace vantel::test
