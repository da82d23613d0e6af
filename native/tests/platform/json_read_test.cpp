/*
 * Checks three ways of reading JSON text: as one strict value, as the ordered members of an
 * object, and as a record with named fields. Failures come back as text in the result, so the
 * tables compare error messages as well as values. The record test chains two steps, since the
 * value from the strict parse is what the record is opened on and its fields are then read one at
 * a time.
 */
#include "platform/json_read.hpp"

#include <gtest/gtest.h>

namespace vantel::platform {
namespace {

TEST(ParseJsonStrict, AcceptsOneValueAndRefusesDuplicatesAndTrailingText) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<std::string> error_part;  // nullopt: parses
  };
  const Case cases[] = {
      {"object", R"({"a":1,"b":[true,null]})", std::nullopt},
      {"surrounding white space", " \n\t{\"a\":1}\r\n ", std::nullopt},
      {"scalar", "42", std::nullopt},
      {"same name in sibling objects", R"([{"a":1},{"a":2}])", std::nullopt},
      {"duplicate at the top", R"({"a":1,"a":1})", "duplicate field `a`"},
      {"duplicate deep inside", R"({"x":[{"y":{"k":1,"k":2}}]})", "duplicate field `k`"},
      {"trailing text", R"({"a":1} x)", "parse error"},
      {"second value", "{} {}", "parse error"},
      {"empty", "", "parse error"},
      {"comment", "{/*c*/}", "parse error"},
      {"truncated", R"({"a":)", "parse error"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_json_strict(c.text);
    if (!c.error_part) {
      // The streamed text is evaluated only when the check fails, so error() is not called on a
      // result that holds a value.
      EXPECT_TRUE(parsed.has_value()) << "case: " << c.name << ": " << parsed.error();
      continue;
    }
    // ASSERT rather than EXPECT, because the next lines read error(), which a successful parse
    // does not have.
    ASSERT_FALSE(parsed.has_value()) << "case: " << c.name;
    EXPECT_NE(parsed.error().find(*c.error_part), std::string::npos) << "case: " << c.name << ": " << parsed.error();
    // nlohmann::json starts its exception texts with "[json.exception."; that prefix must not
    // reach the caller's message.
    EXPECT_EQ(parsed.error().find("[json.exception"), std::string::npos) << "case: " << c.name;
  }
}

TEST(ParseJsonObjectMembers, KeepsRepeatedNamesInOrder) {
  auto members = parse_json_object_members(R"( {"b":{"x":1},"a":[1,{"y":2}],"b":"again","n":null} )");
  ASSERT_TRUE(members.has_value()) << members.error();
  ASSERT_EQ(members->size(), 4u);
  EXPECT_EQ((*members)[0].first, "b");
  // A list holding one pair whose first item is a string builds the object {"x":1}, not a nested
  // array.
  EXPECT_EQ((*members)[0].second, nlohmann::json({{"x", 1}}));
  EXPECT_EQ((*members)[1].first, "a");
  EXPECT_EQ((*members)[1].second, nlohmann::json::parse(R"([1,{"y":2}])"));
  EXPECT_EQ((*members)[2].second, "again");
  EXPECT_TRUE((*members)[3].second.is_null());

  auto empty = parse_json_object_members("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());

  // Repeated names are kept at the outermost level only: the second `k` inside `a` is still an
  // error. Well-formed JSON that is not an object gets a type message, while an extra `]` or an
  // empty text is a parse error.
  const std::pair<std::string, std::string> errors[] = {
      {R"({"a":{"k":1,"k":2}})", "duplicate field `k`"},
      {R"([{"a":1}])", "invalid type: sequence, expected a map"},
      {R"("text")", "invalid type: string \"text\", expected a map"},
      {"7", "invalid type: integer `7`, expected a map"},
      {R"({"a":1}])", "parse error"},
      {"", "parse error"},
  };
  for (const auto& [text, part] : errors) {
    auto parsed = parse_json_object_members(text);
    ASSERT_FALSE(parsed.has_value()) << "case: " << text;
    EXPECT_NE(parsed.error().find(part), std::string::npos) << "case: " << text << ": " << parsed.error();
  }
}

TEST(JsonRecord, ReadsAnObjectOrAnArrayOfItsFields) {
  struct Case {
    std::string name;
    std::string text;
    // Holds the outcome of open() too: when the record cannot be opened, its error is compared
    // with this column and `data` is not looked at.
    std::string success;  // "true"/"false", or the expected error
    std::string data;
  };
  const Case cases[] = {
      {"object", R"({"success":true,"data":"u"})", "true", "u"},
      {"other members skipped", R"({"note":[1],"data":"u","success":false})", "false", "u"},
      {"array form", R"([false,"u"])", "false", "u"},
      {"array too short", R"([true])", "invalid length 1, expected struct VersionResponse with 2 elements", ""},
      {"array too long", R"([true,"u",3])", "invalid length 3, expected struct VersionResponse with 2 elements", ""},
      {"not a record", "null", "invalid type: null, expected struct VersionResponse", ""},
      {"missing boolean", R"({"data":"u"})", "missing field `success`", "u"},
      {"wrong boolean type", R"({"success":"yes","data":"u"})", "invalid type: string \"yes\", expected a boolean",
       "u"},
      {"missing string", R"({"success":true})", "true", "missing field `data`"},
      {"null string", R"({"success":true,"data":null})", "true", "invalid type: null, expected a string"},
      {"number string", R"({"success":true,"data":5})", "true", "invalid type: integer `5`, expected a string"},
      {"array element type", R"([1.5,"u"])", "invalid type: floating point `1.5`, expected a boolean", "u"},
  };
  for (const Case& c : cases) {
    auto value = parse_json_strict(c.text);
    ASSERT_TRUE(value.has_value()) << "case: " << c.name;
    // The order of the names gives the positions in the array form, so [false,"u"] reads as
    // success = false and data = "u". An array must have exactly as many elements as there are
    // names.
    auto record = JsonRecord::open(*value, "VersionResponse", {"success", "data"});
    if (!record) {
      EXPECT_EQ(record.error(), c.success) << "case: " << c.name;
      continue;
    }
    auto success = record->boolean("success");
    EXPECT_EQ(success ? (*success ? "true" : "false") : success.error(), c.success) << "case: " << c.name;
    // Read even when the boolean failed: an error in one field must not spoil the other.
    // {"data":"u"} gives "missing field `success`" and still yields "u".
    auto data = record->string("data");
    EXPECT_EQ(data ? *data : data.error(), c.data) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace vantel::platform
