/*
 * Parses JSON by recursive descent, with one cursor m_pos moving through the text. document reads
 * one value and then allows only whitespace before the end. Every error throws std::runtime_error
 * naming the byte offset where parsing stopped. The JsonValue accessors throw when a member or
 * item is not there, so tests can chain lookups without checking each step.
 */
#include "support/json_reader.h"

#include <cstdlib>
#include <stdexcept>

namespace norax::testing {
namespace {

// Holds a reference to the text, which must outlive the parser; parse_json uses it only within one
// call.
class Parser {
 public:
  explicit Parser(const std::string& text) : m_text(text) {}

  JsonValue document() {
    JsonValue value = parse_value();
    skip_blanks();
    if (m_pos != m_text.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON: byte " + std::to_string(m_pos) + ": " + what);
  }
  // Only the four JSON whitespace characters count; anything else, a form feed for instance, stops
  // the skip.
  void skip_blanks() {
    while (m_pos < m_text.size() &&
           (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
      ++m_pos;
  }
  // Skips whitespace first, so every caller looks at the next token, and running out of text
  // mid-value fails here as "unexpected end".
  char peek() {
    skip_blanks();
    if (m_pos >= m_text.size()) fail("unexpected end");
    return m_text[m_pos];
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++m_pos;
  }
  // Matches character by character from the cursor with no whitespace skip; parse_value has
  // already placed m_pos on the first letter.
  void literal(const char* word) {
    for (const char* p = word; *p != '\0'; ++p, ++m_pos)
      if (m_pos >= m_text.size() || m_text[m_pos] != *p) fail(std::string("expected ") + word);
  }

  // Picks the kind of value from its first non-blank character.
  JsonValue parse_value() {
    JsonValue value;
    const char c = peek();
    if (c == '{') {
      value.kind = JsonValue::Kind::object;
      ++m_pos;
      if (peek() == '}') {
        ++m_pos;
        return value;
      }
      for (;;) {
        // After a comma this needs another name, so a trailing comma as in {"a":1,} fails here.
        if (peek() != '"') fail("expected a member name");
        std::string name = parse_string();
        // A repeated member name is an error, not a replacement.
        if (value.members.count(name) != 0) fail("member \"" + name + "\" given twice");
        expect(':');
        value.members[name] = parse_value();
        // A comma loops for the next member; anything else must be the closing brace.
        if (peek() == ',') {
          ++m_pos;
          continue;
        }
        expect('}');
        return value;
      }
    }
    if (c == '[') {
      value.kind = JsonValue::Kind::array;
      ++m_pos;
      // An array with a trailing comma, [1,], sends ']' to the number branch, which fails with
      // "expected a value".
      if (peek() == ']') {
        ++m_pos;
        return value;
      }
      for (;;) {
        value.items.push_back(parse_value());
        if (peek() == ',') {
          ++m_pos;
          continue;
        }
        expect(']');
        return value;
      }
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::string;
      value.text = parse_string();
      return value;
    }
    if (c == 't' || c == 'f') {
      value.kind = JsonValue::Kind::boolean;
      value.boolean = c == 't';
      literal(c == 't' ? "true" : "false");
      return value;
    }
    // The default kind of value is already null.
    if (c == 'n') {
      literal("null");
      return value;
    }
    // Every other first character is treated as a number, so NaN, Infinity or +1 fail in
    // parse_number.
    value.kind = JsonValue::Kind::number;
    value.text = parse_number();
    // The text is already checked against the grammar, so strtod reads all of it; text keeps the
    // literal digits as well.
    value.number = std::strtod(value.text.c_str(), nullptr);
    return value;
  }

  // Optional minus, then 0 or a run of digits not starting with 0, an optional fraction and an
  // optional exponent. "-0.5e+3" passes, "01" fails with leading zero, "1." fails for want of a
  // digit after the point.
  std::string parse_number() {
    const std::size_t start = m_pos;
    auto digit = [&] { return m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9'; };
    if (m_pos < m_text.size() && m_text[m_pos] == '-') ++m_pos;
    if (!digit()) fail("expected a value");
    // Reading m_text[m_pos] is in range because digit() just checked it.
    if (m_text[m_pos] == '0') {
      ++m_pos;
      if (digit()) fail("leading zero");
    } else {
      while (digit()) ++m_pos;
    }
    if (m_pos < m_text.size() && m_text[m_pos] == '.') {
      ++m_pos;
      if (!digit()) fail("expected a digit after the point");
      while (digit()) ++m_pos;
    }
    if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
      ++m_pos;
      if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
      if (!digit()) fail("expected an exponent");
      while (digit()) ++m_pos;
    }
    return m_text.substr(start, m_pos - start);
  }

  // Called with m_pos on the opening quote; returns with m_pos just past the closing one.
  std::string parse_string() {
    ++m_pos;  // the opening quote
    std::string out;
    for (;;) {
      if (m_pos >= m_text.size()) fail("unclosed string");
      const char c = m_text[m_pos++];
      if (c == '"') return out;
      // Raw characters below 0x20 must be escaped in JSON.
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (m_pos >= m_text.size()) fail("unclosed string");
      const char e = m_text[m_pos++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          // Needs four characters after the u before reading them as hexadecimal.
          if (m_pos + 4 > m_text.size()) fail("short \\u escape");
          const unsigned long code = std::strtoul(m_text.substr(m_pos, 4).c_str(), nullptr, 16);
          m_pos += 4;
          if (code < 0x80) out += static_cast<char>(code);
          else out += '?';  // the files checked here escape only control characters
          break;
        }
        default: fail("unknown escape");
      }
    }
  }

  const std::string& m_text;
  std::size_t m_pos = 0;
};

}  // namespace

// Throws both for a value that is not an object and for a missing name.
const JsonValue& JsonValue::operator[](const std::string& name) const {
  auto it = members.find(name);
  if (kind != Kind::object || it == members.end()) throw std::runtime_error("JSON: no member \"" + name + "\"");
  return it->second;
}

// Throws for a value that is not an array and for an index at or past the end.
const JsonValue& JsonValue::operator[](std::size_t index) const {
  if (kind != Kind::array || index >= items.size())
    throw std::runtime_error("JSON: no item " + std::to_string(index));
  return items[index];
}

JsonValue parse_json(const std::string& text) { return Parser(text).document(); }

}  // namespace norax::testing
