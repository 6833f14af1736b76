/*
 * Writes CSV fields. A text gets quotes only when one scan finds it needs them, and each quote
 * inside is doubled. Numbers go through shortest_text and are appended from a stack buffer, so a
 * value costs no temporary string.
 */
#include "base/csv_text.h"

#include "base/shortest_text.h"

namespace norax {
namespace {

template <typename T>
void append_shortest(std::string& out, T value) {
  char buffer[k_shortest_text_bytes];
  out.append(buffer, shortest_text(buffer, value));
}

}  // namespace

void append_csv_field(std::string& out, std::string_view text) {
  // An empty text stays an empty bare field. A leading or trailing blank forces quotes, so a
  // reader that trims blanks still gets the blank back.
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (char c : text)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
  if (!quote) {
    out.append(text);
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string csv_field(std::string_view text) {
  std::string field;
  append_csv_field(field, text);
  return field;
}

std::string csv_number(double value) { return shortest_text(value); }
std::string csv_number(float value) { return shortest_text(value); }

void append_csv_number(std::string& line, double value) { append_shortest(line, value); }
void append_csv_number(std::string& line, float value) { append_shortest(line, value); }

}  // namespace norax
