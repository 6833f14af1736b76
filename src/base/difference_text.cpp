/*
 * Writes differences of decimal operands rounded back to the decimals those operands show.
 * decimals_of counts the decimals a number's text shows, exponent included. append_difference
 * prints a value at that many decimals with trailing zeros dropped, and falls back to the shortest
 * text where rounding cannot undo the error.
 */
#include "base/difference_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/csv_text.h"
#include "base/fixed_text.h"

namespace norax {

int decimals_of(std::string_view text) {
  // Past the decimals of a double's smallest value, with room to spare.
  constexpr long long k_most = 1100;
  const std::size_t exponent_at = text.find_first_of("eE");
  long long exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view digits = text.substr(exponent_at + 1);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    const std::from_chars_result read = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    // On out-of-range input from_chars leaves the exponent unchanged, so a huge exponent is set to
    // the bound by its sign: "1e99999" counts as 1100. An empty exponent fails as invalid_argument
    // instead, so front() is only reached with a digit text.
    if (read.ec == std::errc::result_out_of_range) exponent = digits.front() == '-' ? -k_most : k_most;
    exponent = std::clamp(exponent, -k_most, k_most);
    text = text.substr(0, exponent_at);
  }
  const std::size_t point = text.find('.');
  // The decimals shown are the fraction digits less the exponent: "2.5e-3" has 1 digit and
  // exponent -3, giving 4. "1.5e2" gives 1 - 2, which is clamped to 0.
  const long long fraction = point == std::string_view::npos ? 0 : static_cast<long long>(text.size() - point - 1);
  return static_cast<int>(std::clamp(fraction - exponent, 0LL, k_most));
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
  if (std::fabs(value) >= k_exact_below || decimals > k_most_decimals || decimals < 0) {
    append_csv_number(line, value);
    return;
  }
  append_fixed_text(line, value, decimals, Zeros::dropped);
}

}  // namespace norax
