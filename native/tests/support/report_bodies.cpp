#include "support/report_bodies.hpp"

#include "tracking/payload.hpp"

namespace vantel::test {

std::string first_version_form(std::string_view text) {
  auto payload = tracking::read_payload(text);
  if (!payload) return std::string(text);
  tracking::TrackPayload first;
  first.client_id = payload->client_id;
  for (const auto& event : payload->events) {
    tracking::TrackEvent five;
    five.name = event.name;
    five.params.eid = event.params.eid;
    five.params.remark = event.params.remark;
    five.params.site_version = event.params.site_version;
    five.params.source_id = event.params.source_id;
    five.params.ext2 = event.params.ext2;
    first.events.push_back(std::move(five));
  }
  return tracking::payload_json(first);
}

std::vector<std::string> first_version_forms(const std::vector<std::string>& texts) {
  std::vector<std::string> forms;
  for (const auto& text : texts) forms.push_back(first_version_form(text));
  return forms;
}

}  // namespace vantel::test
