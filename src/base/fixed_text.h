// Numbers as text with a fixed number of decimals: the page's figures and
// coordinates, the differences of norax-compare, the cells norax-net writes.
// Never an exponent, and never a sign on a zero ("-0.00" is "0.00"). Every
// result fits: the text of a double with d decimals takes at most
// fixed_text_bytes(d) bytes (309 digits before the point for the largest).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norax {

// Whether the zeros at the end of the decimals stay ("2.50") or go ("2.5",
// "3" for 3.00).
enum class Zeros { kept, dropped };

// The most bytes the text of a finite double with `decimals` decimals takes:
// sign, 309 digits, point, decimals.
constexpr std::size_t fixed_text_bytes(int decimals) {
  return 1 + 309 + 1 + static_cast<std::size_t>(decimals < 0 ? 0 : decimals);
}

// `value` rounded to `decimals` (0 or more; a negative count is an error,
// std::invalid_argument) in fixed notation; empty when not finite.
std::string fixed_text(double value, int decimals, Zeros zeros = Zeros::kept);
// The same text appended to `out`.
void append_fixed_text(std::string& out, double value, int decimals, Zeros zeros = Zeros::kept);

// A value kept in hundredths as the decimal it is, exactly: 72 is "0.72",
// -5 is "-0.05", 300 is "3.00" (Zeros::kept) or "3" (Zeros::dropped), with no
// rounding of a binary fraction between. Writes at `out`, which has room for
// k_hundredths_text_bytes, and returns the end.
inline constexpr std::size_t k_hundredths_text_bytes = 24;
char* hundredths_text(char* out, std::int64_t hundredths, Zeros zeros);
std::string hundredths_text(std::int64_t hundredths, Zeros zeros);

}  // namespace norax
