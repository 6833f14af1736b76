/*
 * Reads numbers from text. Report-style integer and real fields ignore blanks and read an empty
 * field as zero, while the whole and decimal readers are strict. parse_int_field first tries a
 * path without a copy for the run's own fields. Each parser leaves the value untouched when it
 * returns false and leaves the final conversion to std::from_chars.
 */
#include "base/number_fields.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace norax {
namespace {

std::string without_blanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// A field as the run writes its own: blanks, an optional "-", then up to nine
// digits to its end, read without a copy (the export merge reads millions).
// False for any other field, which the general reading takes.
bool plain_int_field(std::string_view field, std::int32_t& value) {
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  const bool negative = at < field.size() && field[at] == '-';
  if (negative) ++at;
  const std::size_t digits = field.size() - at;
  // Nine digits at most keep the magnitude below 10^9, so the int32 cannot overflow. Longer
  // fields, a lone "-", blank-only fields and trailing blanks all go to the general path.
  if (digits == 0 || digits > 9) return false;
  std::int32_t magnitude = 0;
  for (; at < field.size(); ++at) {
    const char c = field[at];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

// The text less a leading "+" that a digit or point follows (from_chars takes
// a "-" but no "+").
std::string_view without_plus(std::string_view text) {
  // A "+" alone, or one before another sign, stays, so from_chars rejects "+", "+-5" and "++5"
  // rather than reading what follows.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

template <typename T>
bool whole_number(std::string_view text, T& value) {
  text = without_plus(text);
  T read = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result r = std::from_chars(text.data(), end, read);
  // The two checks reject "" and trailing text such as "12x". A value beyond T's range fails as
  // result_out_of_range.
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return false;
  value = read;
  return true;
}

}  // namespace

bool parse_int_field(std::string_view text, std::int32_t& value) {
  if (plain_int_field(text, value)) return true;
  // Blanks anywhere are dropped here, so "1 2" reads as 12 and a field of blanks only reads as 0.
  std::string digits = without_blanks(text);
  if (digits.empty()) {
    value = 0;
    return true;
  }
  std::size_t start = (digits[0] == '+') ? 1 : 0;
  if (start == digits.size()) return false;
  const char* first = digits.data() + start;
  const char* last = digits.data() + digits.size();
  // A "-" after the "+" is refused, since from_chars would otherwise read "+-5" as -5.
  if (*first == '-' && start == 1) return false;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

bool parse_real_field(std::string_view text, float& value) {
  std::string number = without_blanks(text);
  if (number.empty()) {
    value = 0.0f;
    return true;
  }
  bool negative = false;
  std::size_t pos = 0;
  // The sign is set aside and applied after reading, because from_chars takes no "+".
  if (number[0] == '+' || number[0] == '-') {
    negative = number[0] == '-';
    pos = 1;
  }
  // Check the shape: digits, an optional point with digits, at least one digit,
  // an optional exponent.
  std::size_t digits = 0;
  std::size_t i = pos;
  while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++digits;
  if (i < number.size() && number[i] == '.') {
    ++i;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++digits;
  }
  // At least one digit is needed on either side of the point: "." and "-" fail, while ".5" and
  // "5." pass.
  if (digits == 0) return false;
  if (i < number.size() && (number[i] == 'E' || number[i] == 'e' || number[i] == 'D' || number[i] == 'd')) {
    // A D exponent is rewritten as e, which from_chars accepts: "1.5D3" reads as 1500.
    number[i] = 'e';
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != number.size()) return false;
  float magnitude = 0.0f;
  auto [end, error] = std::from_chars(number.data() + pos, number.data() + number.size(), magnitude,
                                      std::chars_format::general);
  if (error != std::errc() || end != number.data() + number.size()) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

std::int32_t digits_to_integer(std::string_view text) {
  std::int64_t value = 0;
  for (char c : text) {
    // A blank counts as a zero digit wherever it stands: " 12" reads 12, "1 2" reads 102, and "12
    // " reads 120.
    if (c == ' ') {
      value = value * 10;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
    } else {
      return -999999;
    }
    // Eight characters at most in this program; the cap keeps longer texts from
    // overflowing.
    if (value > 999999999) value = 999999999;
  }
  return static_cast<std::int32_t>(value);
}

bool parse_whole_number(std::string_view text, std::int64_t& value) { return whole_number(text, value); }
bool parse_whole_number(std::string_view text, std::int32_t& value) { return whole_number(text, value); }
bool parse_whole_number(std::string_view text, std::uint64_t& value) { return whole_number(text, value); }

bool parse_decimal_number(std::string_view text, double& value) {
  text = without_plus(text);
  double read = 0.0;
  const char* end = text.data() + text.size();
  const std::from_chars_result r = std::from_chars(text.data(), end, read, std::chars_format::general);
  // from_chars parses "inf" and "nan", so the finiteness check is what refuses them.
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(read)) return false;
  value = read;
  return true;
}

}  // namespace norax
