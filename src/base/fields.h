// Field writers for report and export lines.
//
// Every number that reaches a report or an export file goes through one of
// these. Each returns exactly `width` characters, right-aligned, and writes
// `width` asterisks when the value does not fit. Rounding and signs are decided
// here and nowhere else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norax {

// Integer field: right-aligned, "-" before a negative value.
std::string int_field(std::int64_t value, int width);
// The same field written at `out` (the `width` characters, no terminator), for
// lines built in a character buffer; returns the end of the field.
char* put_int_field(char* out, std::int64_t value, int width);
// `width` asterisks at `out`; returns the end of the field.
char* put_stars(char* out, int width);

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
