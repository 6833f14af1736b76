// Field writers for report and export lines.
//
// Every number that reaches a report or an export file goes through one of
// these. Each returns exactly `width` characters, right-aligned, and writes
// `width` asterisks when the value does not fit. Rounding and signs are decided
// here and nowhere else.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace norax {

// Integer field: right-aligned, "-" before a negative value.
std::string int_field(std::int64_t value, int width);
// `width` asterisks at `out`; returns the end of the field.
char* put_stars(char* out, int width);
// put_int_field below for any value and width; put_int_field writes the
// common case, a small whole number, itself (inline, for writers of millions
// of lines).
char* put_any_int_field(char* out, std::int64_t value, int width);
namespace field_detail {
// "00", "01", ... "99": two digits at a time.
inline constexpr std::array<char, 200> k_digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[static_cast<std::size_t>(2 * n)] = static_cast<char>('0' + n / 10);
    pairs[static_cast<std::size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();
inline constexpr std::uint32_t k_limits[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                               1000000000};
// Blanks over the `width` (1..16) characters at `out`, in at most two stores
// of a fixed size that overlap as the width asks (a loop of single blanks
// costs more than the digits of a short field).
inline void put_blanks(char* out, int width) {
  static constexpr char k_blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const auto w = static_cast<std::size_t>(width);
  if (w >= 8) {
    std::memcpy(out, k_blanks, 8);
    std::memcpy(out + w - 8, k_blanks, 8);
  } else if (w >= 4) {
    std::memcpy(out, k_blanks, 4);
    std::memcpy(out + w - 4, k_blanks, 4);
  } else if (w >= 2) {
    std::memcpy(out, k_blanks, 2);
    std::memcpy(out + w - 2, k_blanks, 2);
  } else {
    *out = ' ';
  }
}
}  // namespace field_detail
// The integer field written at `out` (the `width` characters, no terminator),
// for lines built in a character buffer; returns the end of the field.
inline char* put_int_field(char* out, std::int64_t value, int width) {
  if (value >= 0 && value < 1000000000 && width >= 1 && width <= 9) {
    // A small whole number: blanks, then its digits at the right end of the
    // field, two at a time; asterisks when they do not fit.
    auto rest = static_cast<std::uint32_t>(value);
    if (rest >= field_detail::k_limits[width]) return put_stars(out, width);
    field_detail::put_blanks(out, width);
    char* p = out + width;
    while (rest >= 100) {
      p -= 2;
      std::memcpy(p, field_detail::k_digit_pairs.data() + 2 * (rest % 100), 2);
      rest /= 100;
    }
    if (rest >= 10) {
      std::memcpy(p - 2, field_detail::k_digit_pairs.data() + 2 * rest, 2);
    } else {
      p[-1] = static_cast<char>('0' + rest);
    }
    return out + width;
  }
  return put_any_int_field(out, value, width);
}

// Fixed-point field with `decimals` digits after the point (0..9). The value is
// the exact binary value of the float rounded to `decimals` places, ties away
// from zero. The point is always written (12345 with 0 decimals is "12345.").
// A value below zero keeps its "-" even when it rounds to zero ("-0.00");
// negative zero has no sign. A value below 1 in magnitude gets "0" before the
// point when the width leaves room for it.
std::string fixed_field(float value, int width, int decimals);

// The whole-number rendering of an accumulated value: add 0.5 in single
// precision, then truncate toward zero (2.5 gives 3, -2.7 gives -2). Empty when
// the result is not finite or leaves the 32-bit range.
std::optional<std::int32_t> whole_number(float value);

// `text` without its leading and trailing blanks.
std::string trim_blanks(std::string_view text);
// `text` without its trailing blanks.
std::string trim_trailing_blanks(std::string_view text);

// Whether `value` prints as zero: in whole numbers when it rounds to 0, in
// decimals only when it is exactly 0.0. A value too large for a whole number
// prints as asterisks, not as zero. The table pages leave out a row whose
// total prints as zero.
bool prints_as_zero(float value, bool whole_numbers);

// An integer field holding whole_number(value); asterisks when there is none.
std::string whole_field(float value, int width);

// Text field: the text cut or padded with blanks to `width`.
std::string text_field(std::string_view text, int width);

// Rounded to the nearest whole number, ties away from zero, also for negative
// values. Empty when not finite or outside the 32-bit range.
std::optional<std::int32_t> nearest_whole(float value);

}  // namespace norax
