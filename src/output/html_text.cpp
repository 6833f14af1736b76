/*
 * Formats text and numbers for the HTML page: escape swaps the four markup characters for
 * entities, and num prints fixed decimals grouped by commas, or "-" when the value is not finite
 * or not given.
 */
#include "output/html_text.h"

#include <charconv>
#include <cmath>

namespace norax {

std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string num(double value, int decimals) {
  if (!std::isfinite(value)) return "-";
  char buffer[64];
  std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, r.ptr);
  // A value that rounds to zero drops its minus sign, so -0.004 at 2 decimals prints 0.00.
  if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) text.erase(0, text[0] == '-' ? 1 : 0);
  std::size_t start = text[0] == '-' ? 1 : 0;
  std::size_t point = text.find('.');
  std::size_t end = point == std::string::npos ? text.size() : point;
  // Commas go every three digits leftward from the point, skipping the sign: -1234567.5 becomes
  // -1,234,567.5.
  for (std::size_t pos = end; pos > start + 3; pos -= 3) text.insert(pos - 3, ",");
  return text;
}

std::string num(const std::optional<double>& value, int decimals) { return value ? num(*value, decimals) : "-"; }

}  // namespace norax
