/*
 * Turns JSON text into DOM values while refusing repeated member names, and gives checked access
 * to the fields of a parsed value. Both parse functions run the library's SAX parser over a
 * handler that forwards its events to a DOM builder; a handler stops the parse by returning false
 * and leaves the reason in its error member, which the parse function returns. JsonRecord::open
 * then pairs each expected field with a pointer into a value parsed earlier, and the accessors
 * search those pairs and check the type. The record holds pointers, so that value must stay alive
 * and unchanged while the record is used.
 */
#include "platform/json_read.hpp"

#include <optional>
#include <set>

namespace vantel::platform {
namespace {

using json = nlohmann::json;
using DomParser = nlohmann::detail::json_sax_dom_parser<json>;

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string reader_message(const std::string& what) {
  if (what.starts_with("[json.exception.")) {
    const size_t end = what.find("] ");
    if (end != std::string::npos) return what.substr(end + 2);
  }
  return what;
}

// How a value reads in a type error: "integer `5`", "string \"x\"", "map".
std::string describe_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      // dump() supplies the quotes and escapes quotes and control characters inside the string, so
      // the message stays on one line.
      return "string " + value.dump();
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "unexpected value";
  }
}

// The member names of each open object, to refuse a name given twice.
class DuplicateGuard {
 public:
  void open() { m_open.emplace_back(); }
  void close() { m_open.pop_back(); }
  // False when the innermost open object already has this name. An object must be open, because
  // back() on an empty stack is undefined. Arrays need no entry, since they have no keys.
  bool insert(const std::string& name) { return m_open.back().insert(name).second; }

 private:
  std::vector<std::set<std::string>> m_open;
};

std::string duplicate_text(const std::string& name) { return "duplicate field `" + name + "`"; }

// Builds one DOM while refusing duplicate members anywhere.
class StrictSax {
 public:
  explicit StrictSax(json& result) : m_dom(result, false) {}
  std::optional<std::string> error;

  bool null() { return m_dom.null(); }
  bool boolean(bool v) { return m_dom.boolean(v); }
  bool number_integer(json::number_integer_t v) { return m_dom.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return m_dom.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return m_dom.number_float(v, s); }
  bool string(json::string_t& v) { return m_dom.string(v); }
  bool binary(json::binary_t& v) { return m_dom.binary(v); }
  bool start_object(std::size_t n) {
    m_guard.open();
    return m_dom.start_object(n);
  }
  bool key(json::string_t& name) {
    // Checked before the DOM builder sees the name, which would otherwise let a later value
    // replace the earlier one. Returning false ends the parse without a parse_error call, so the
    // message has to be set here.
    if (!m_guard.insert(name)) {
      error = duplicate_text(name);
      return false;
    }
    return m_dom.key(name);
  }
  bool end_object() {
    m_guard.close();
    return m_dom.end_object();
  }
  bool start_array(std::size_t n) { return m_dom.start_array(n); }
  bool end_array() { return m_dom.end_array(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = reader_message(e.what());
    return false;
  }

 private:
  DomParser m_dom;
  DuplicateGuard m_guard;
};

// Reads a top-level object member by member: each member value gets a DOM of
// its own, so a repeated name is kept rather than merged.
class MemberListSax {
 public:
  explicit MemberListSax(std::vector<std::pair<std::string, json>>& members) : m_members(members) {}
  std::optional<std::string> error;

  bool null() {
    return scalar(json(nullptr), [](DomParser& p) { return p.null(); });
  }
  bool boolean(bool v) {
    return scalar(json(v), [v](DomParser& p) { return p.boolean(v); });
  }
  bool number_integer(json::number_integer_t v) {
    return scalar(json(v), [v](DomParser& p) { return p.number_integer(v); });
  }
  bool number_unsigned(json::number_unsigned_t v) {
    return scalar(json(v), [v](DomParser& p) { return p.number_unsigned(v); });
  }
  bool number_float(json::number_float_t v, const json::string_t& s) {
    return scalar(json(v), [&](DomParser& p) { return p.number_float(v, s); });
  }
  bool string(json::string_t& v) {
    return scalar(json(v), [&](DomParser& p) { return p.string(v); });
  }
  bool binary(json::binary_t& v) {
    return scalar(json(), [&](DomParser& p) { return p.binary(v); });
  }
  bool start_object(std::size_t n) {
    // The outermost object gets no builder and no guard entry, since its members go to the list.
    // For {"a":[1,{"b":2}]} the depth goes 1, then 2 in the array, 3 in the inner object, and back
    // to 1.
    if (m_depth == 0) {
      m_depth = 1;
      return true;
    }
    ++m_depth;
    m_guard.open();
    return m_parser->start_object(n);
  }
  bool key(json::string_t& name) {
    // A key at depth 1 names a top-level member, so it skips the duplicate check and starts a
    // fresh value and builder. Every event up to the end of that value goes to this builder.
    if (m_depth == 1) {
      m_name = name;
      m_value = json();
      m_parser.emplace(m_value, false);
      return true;
    }
    if (!m_guard.insert(name)) {
      error = duplicate_text(name);
      return false;
    }
    return m_parser->key(name);
  }
  bool end_object() {
    if (m_depth == 1) {
      m_depth = 0;
      return true;
    }
    m_guard.close();
    const bool ok = m_parser->end_object();
    // Coming back to depth 1 means the container just closed was the member's whole value. At a
    // greater depth it was nested, and the member is still being built.
    if (--m_depth == 1) finish_member();
    return ok;
  }
  bool start_array(std::size_t n) {
    // Refusing an array here means that at any depth above 1 a key has been seen, so m_parser is
    // set when nested events reach it.
    if (m_depth == 0) return wrong_type("sequence");
    ++m_depth;
    return m_parser->start_array(n);
  }
  bool end_array() {
    const bool ok = m_parser->end_array();
    if (--m_depth == 1) finish_member();
    return ok;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = reader_message(e.what());
    return false;
  }

 private:
  template <class Forward>
  bool scalar(const json& value, Forward forward) {
    // The json copy of the value serves only this message: the text 5 gives "invalid type: integer
    // `5`, expected a map". Below the top level the event goes to the current builder.
    if (m_depth == 0) return wrong_type(describe_value(value));
    const bool ok = forward(*m_parser);
    // At depth 1 a scalar is the member's whole value, so the member ends here; inside an array or
    // object it is just one part.
    if (m_depth == 1) finish_member();
    return ok;
  }
  bool wrong_type(const std::string& found) {
    error = "invalid type: " + found + ", expected a map";
    return false;
  }
  void finish_member() {
    m_members.emplace_back(std::move(m_name), std::move(m_value));
    // The builder refers to m_value, which has just been moved out, so it is dropped here and made
    // anew at the next key.
    m_parser.reset();
  }

  std::vector<std::pair<std::string, json>>& m_members;
  int m_depth = 0;  // 1: between the members of the top-level object
  std::string m_name;
  json m_value;
  std::optional<DomParser> m_parser;
  DuplicateGuard m_guard;
};

}  // namespace

Result<nlohmann::json> parse_json_strict(std::string_view text) {
  json result;
  StrictSax sax(result);
  // The final true makes the parser demand the end of input after the value, so "{} x" is an
  // error.
  const bool ok = json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
  if (!ok) return fail(sax.error.value_or("invalid JSON"));
  return result;
}

Result<std::vector<std::pair<std::string, nlohmann::json>>> parse_json_object_members(std::string_view text) {
  std::vector<std::pair<std::string, json>> members;
  MemberListSax sax(members);
  const bool ok = json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
  // Members gathered before the fault are dropped; the caller gets either the full list or the
  // error.
  if (!ok) return fail(sax.error.value_or("invalid JSON"));
  return members;
}

Result<JsonRecord> JsonRecord::open(const nlohmann::json& value, std::string_view type_name,
                                    std::initializer_list<std::string_view> fields) {
  std::vector<std::pair<std::string, const json*>> found;
  found.reserve(fields.size());
  if (value.is_object()) {
    for (std::string_view field : fields) {
      const auto member = value.find(std::string(field));
      // A missing field is recorded as nullptr instead of failing here, so a caller can leave
      // optional fields unread. A member that is present with the value null gets a real pointer.
      found.emplace_back(std::string(field), member == value.end() ? nullptr : &*member);
    }
  } else if (value.is_array()) {
    // Positions stand for names in the array form, so the length must match exactly; this also
    // keeps the indexing below in range.
    if (value.size() != fields.size())
      return fail("invalid length " + std::to_string(value.size()) + ", expected struct " + std::string(type_name) +
                  " with " + std::to_string(fields.size()) + " elements");
    size_t index = 0;
    for (std::string_view field : fields) found.emplace_back(std::string(field), &value[index++]);
  } else {
    return fail("invalid type: " + describe_value(value) + ", expected struct " + std::string(type_name));
  }
  return JsonRecord(std::string(type_name), std::move(found));
}

Result<const nlohmann::json*> JsonRecord::value(std::string_view field) const {
  for (const auto& [name, member] : m_fields) {
    if (name != field) continue;
    // A field listed in open() but missing from the object fails here, while a name that was not
    // listed at all falls through to the "no field" error below.
    if (!member) return fail("missing field `" + name + "`");
    return member;
  }
  return fail("no field `" + std::string(field) + "` in struct " + m_type_name);
}

Result<std::string> JsonRecord::string(std::string_view field) const {
  auto member = value(field);
  if (!member) return fail(std::move(member.error()));
  // A field holding null counts as present, so it is reported as "invalid type: null, expected a
  // string" and not as missing.
  if (!(*member)->is_string()) return fail("invalid type: " + describe_value(**member) + ", expected a string");
  return (*member)->get<std::string>();
}

Result<bool> JsonRecord::boolean(std::string_view field) const {
  auto member = value(field);
  if (!member) return fail(std::move(member.error()));
  if (!(*member)->is_boolean()) return fail("invalid type: " + describe_value(**member) + ", expected a boolean");
  return (*member)->get<bool>();
}

}  // namespace vantel::platform
