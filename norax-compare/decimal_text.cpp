/*
 * Finds how many decimal places a number's text shows, and writes a difference rounded to that
 * many, trimmed of trailing zeros and of a negative zero.
 */
#include "decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "export/csv_outputs.h"

namespace norax::compare {

// Places after the point, less the exponent, and never below 0: "1.25e1" gives 2 - 1 = 1, and
// "3e-2" gives 0 + 2 = 2.
int decimals_of(std::string_view text) {
  const std::size_t exponent_at = text.find_first_of("eE");
  int exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view digits = text.substr(exponent_at + 1);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    text = text.substr(0, exponent_at);
  }
  const std::size_t point = text.find('.');
  const int fraction = point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
  return std::max(0, fraction - exponent);
}

std::string difference_text(double value, int decimals) {
  std::string text;
  append_difference(text, value, decimals);
  return text;
}

void append_difference(std::string& line, double value, int decimals) {
  // Beyond these, rounding to the decimals could no longer undo the error.
  constexpr double k_exact_below = 1e15;
  constexpr int k_most_decimals = 17;
  if (!std::isfinite(value)) return;
  if (std::fabs(value) >= k_exact_below || decimals > k_most_decimals) {
    append_csv_number(line, value);
    return;
  }
  char buffer[64];
  std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  const char* end = result.ptr;
  // With decimals above 0 the fixed text holds a point, so trimming stops there: "2.500" becomes
  // "2.5" and "3.000" becomes "3".
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  // -0.001 at 2 decimals gives "-0.00", which is trimmed to "-0" and written as "0".
  if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
    line += '0';
    return;
  }
  line.append(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace norax::compare
