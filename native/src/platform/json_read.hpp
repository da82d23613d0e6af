#pragma once
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.hpp"

namespace vantel::platform {

// Parses `text` as exactly one JSON value with only white space around it.
// A member given twice in any object is an error. Errors are the reader's
// description of the fault.
Result<nlohmann::json> parse_json_strict(std::string_view text);

// Parses `text` as exactly one JSON object and returns its members in
// document order; a name given twice appears twice (the caller decides which
// wins). Inside the member values a member given twice is an error.
Result<std::vector<std::pair<std::string, nlohmann::json>>> parse_json_object_members(std::string_view text);

// A record read from JSON: an object (members with other names are skipped) or
// an array of exactly its fields in order. Field access checks presence and
// JSON type and describes the fault otherwise.
class JsonRecord {
 public:
  static Result<JsonRecord> open(const nlohmann::json& value, std::string_view type_name,
                                 std::initializer_list<std::string_view> fields);

  Result<std::string> string(std::string_view field) const;
  Result<bool> boolean(std::string_view field) const;
  // For nested records and lists; checks presence only.
  Result<const nlohmann::json*> value(std::string_view field) const;

 private:
  JsonRecord(std::string type_name, std::vector<std::pair<std::string, const nlohmann::json*>> fields)
      : m_type_name(std::move(type_name)), m_fields(std::move(fields)) {}
  std::string m_type_name;
  std::vector<std::pair<std::string, const nlohmann::json*>> m_fields;  // nullptr: missing
};

}  // namespace vantel::platform
