#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/window.hpp"

namespace vantel::test {

// A shell::Window without a window: it records every event and close request
// and can be told to fail them. Safe from any thread.
class RecordingWindow : public shell::Window {
 public:
  struct Event {
    std::string name;
    nlohmann::json payload;
  };

  explicit RecordingWindow(std::string label = "main") : m_label(std::move(label)) {}

  std::string label() const override { return m_label; }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override;
  Result<void> close() override;

  std::vector<Event> events() const;
  // Payloads of the events with this name, in order.
  std::vector<nlohmann::json> payloads(std::string_view event) const;
  int close_requests() const;

  // From now on emit (or close) fails with `error`; nullopt makes it succeed
  // again. A failed call is not recorded.
  void fail_emit(std::optional<std::string> error);
  void fail_close(std::optional<std::string> error);

 private:
  const std::string m_label;
  mutable std::mutex m_mutex;
  std::vector<Event> m_events;
  int m_close_requests = 0;
  std::optional<std::string> m_emit_error;
  std::optional<std::string> m_close_error;
};

}  // namespace vantel::test
