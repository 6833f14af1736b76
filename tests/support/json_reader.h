// A strict JSON reader (RFC 8259) for checking the files the program writes:
// no trailing commas, no NaN or infinity, no leading zeros, no text after the
// value. Anything else throws std::runtime_error naming the byte.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace norax::testing {

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0.0;
  std::string text;  // a string, or the literal text of a number
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  bool is_null() const { return kind == Kind::null; }
  // The member `name` of an object; throws when there is none.
  const JsonValue& operator[](const std::string& name) const;
  const JsonValue& operator[](std::size_t index) const;
};

JsonValue parse_json(const std::string& text);

}  // namespace norax::testing
