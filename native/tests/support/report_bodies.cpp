#include "support/report_bodies.hpp"

#include "tracking/payload.hpp"

namespace vantel::test {

std::string first_version_form(std::string_view text) {
  auto payload = tracking::read_payload(text);
  if (!payload) return std::string(text);
  tracking::TrackPayload first{payload->client_id, {}, std::nullopt, std::nullopt};
  for (const auto& event : payload->events) {
    const auto& p = event.params;
    first.events.push_back({event.name, {p.eid, p.remark, p.site_version, p.source_id, p.ext2}, std::nullopt});
  }
  return tracking::payload_json(first);
}

std::vector<std::string> first_version_forms(const std::vector<std::string>& texts) {
  std::vector<std::string> forms;
  for (const auto& text : texts) forms.push_back(first_version_form(text));
  return forms;
}

}  // namespace vantel::test
