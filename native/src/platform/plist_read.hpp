#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace vantel::platform {

// One value of an XML property list. Strings and keys are decoded (entities
// and character references resolved); integers, reals, dates, data and
// booleans are kept only as `other`, with their text.
struct PlistValue {
  enum class Kind { dict, array, string, other };
  Kind kind = Kind::other;
  std::string text;
  std::vector<std::string> keys;   // dict: member names, in document order
  std::vector<PlistValue> values;  // dict: member values; array: the items

  // The first member named `key` of a dict; nullptr when absent or not a dict.
  const PlistValue* member(std::string_view key) const;
  // The text of member `key` when it is a string.
  const std::string* string_member(std::string_view key) const;
};

// Reads the XML form of a property list, as `plutil` and the system tools
// write it. Strict: mismatched or unknown elements and trailing text are
// errors; nesting deeper than 64 levels is refused.
Result<PlistValue> read_xml_plist(std::string_view document);

}  // namespace vantel::platform
