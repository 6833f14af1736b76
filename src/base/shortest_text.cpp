#include "base/shortest_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <type_traits>

namespace norax {
namespace {

__extension__ typedef unsigned __int128 u128;

constexpr char k_digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr int k_max_fraction_digits = 21;
// 10^0 .. 10^21.
constexpr auto k_powers_of_ten = [] {
  struct Table {
    u128 at[k_max_fraction_digits + 1];
  } table{};
  u128 power = 1;
  for (u128& entry : table.at) {
    entry = power;
    power *= 10;
  }
  return table;
}();

// `c` (below 10^20) as a decimal with `p` (1..21) digits after the point, at
// `out`: the digits written from the last one back, two at a time.
char* decimal_text(char* out, bool negative, std::uint64_t c, int p) {
  int length = (static_cast<int>(std::bit_width(c)) * 1233) >> 12;  // floor(bits * log10(2))
  if (c >= static_cast<std::uint64_t>(k_powers_of_ten.at[length])) ++length;
  const int whole = length > p ? length - p : 1;  // digits before the point, "0" at least
  if (negative) *out++ = '-';
  char* const end = out + whole + 1 + p;
  char* at = end;
  int fraction = p;
  for (; fraction >= 2; fraction -= 2, c /= 100) {
    at -= 2;
    std::memcpy(at, k_digit_pairs + 2 * (c % 100), 2);
  }
  if (fraction == 1) {
    *--at = static_cast<char>('0' + c % 10);
    c /= 10;
  }
  *--at = '.';
  if (c == 0) *--at = '0';
  for (; c >= 10; c /= 100) {
    at -= 2;
    std::memcpy(at, k_digit_pairs + 2 * (c % 100), 2);
  }
  if (c > 0) *--at = static_cast<char>('0' + c);
  return end;
}

// The text of a value with a fraction, found exactly from its binary form;
// nullptr for a value outside the range handled here (below about 0.001 for a
// float, 0.000008 for a double), which std::to_chars writes.
//
// The value is m * 2^e, m with its leading bit, e < 0. A decimal reads back
// to it when it lies between the midpoints to the neighbouring values,
// (4m - 2) * 2^(e-2) and (4m + 2) * 2^(e-2) (the lower one (4m - 1) * 2^(e-2)
// when m is a power of two: the value below is nearer), the midpoints
// themselves when m is even (reading rounds ties to even). Let p0 be
// floor(-e * log10(2)), so that 10^-p0 >= 2^e, the interval's width: at most
// one decimal of p0 digits after the point lies within it. If one does, it is
// the shortest text once its trailing zeros go (a shorter one would be the
// same decimal with zeros added). If none does, 10^-(p0+1) < 2^e: decimals of
// p0 + 1 digits lie within, all as short, and the nearest to the value is the
// value times 10^(p0+1) rounded. An exact tie of that rounding is left to
// std::to_chars.
//
// All in whole numbers scaled by 2^(2-e): 64 bits hold a float's with up to
// 10 digits after the point, 128 bits a double's with up to 21.
template <typename T>
char* fraction_text(char* out, T value) {
  constexpr bool k_float = std::is_same_v<T, float>;
  using Bits = std::conditional_t<k_float, std::uint32_t, std::uint64_t>;
  using Wide = std::conditional_t<k_float, std::uint64_t, u128>;
  constexpr int k_mantissa_bits = k_float ? 23 : 52;
  constexpr int k_bias = k_float ? 127 : 1023;
  constexpr int k_exponent_mask = k_float ? 0xFF : 0x7FF;
  constexpr int k_lowest_e = k_float ? -33 : -69;  // p0 + 1 at most 10 and 21

  const auto bits = std::bit_cast<Bits>(value);
  const bool negative = (bits >> (sizeof(Bits) * 8 - 1)) != 0;
  const int biased = static_cast<int>((bits >> k_mantissa_bits) & static_cast<Bits>(k_exponent_mask));
  const std::uint64_t leading = std::uint64_t{1} << k_mantissa_bits;
  const std::uint64_t m = (static_cast<std::uint64_t>(bits) & (leading - 1)) | leading;
  const int e = biased - k_bias - k_mantissa_bits;
  if (biased == 0 || e >= 0 || e < k_lowest_e) return nullptr;
  const int p0 = (-e * 315653) >> 20;  // floor(-e * log10(2)) for -e below 1650
  const int shift = 2 - e;
  const bool even = (m & 1) == 0;
  const std::uint64_t low = 4 * m - (m == leading && biased > 1 ? 1 : 2);
  const std::uint64_t high = 4 * m + 2;
  auto reads_back = [&](std::uint64_t c, int p) {
    const Wide scaled = static_cast<Wide>(c) << shift;
    const auto ten = static_cast<Wide>(k_powers_of_ten.at[p]);
    const Wide lo = low * ten;
    const Wide hi = high * ten;
    return even ? lo <= scaled && scaled <= hi : lo < scaled && scaled < hi;
  };

  std::uint64_t c = static_cast<std::uint64_t>((high * static_cast<Wide>(k_powers_of_ten.at[p0])) >> shift);
  if (reads_back(c, p0)) {
    int p = p0;
    while (p >= 8 && c % 100000000 == 0) {
      c /= 100000000;
      p -= 8;
    }
    if (p >= 4 && c % 10000 == 0) {
      c /= 10000;
      p -= 4;
    }
    if (p >= 2 && c % 100 == 0) {
      c /= 100;
      p -= 2;
    }
    if (p >= 1 && c % 10 == 0) {
      c /= 10;
      p -= 1;
    }
    return p == 0 ? nullptr : decimal_text(out, negative, c, p);
  }
  const int p = p0 + 1;
  const Wide scaled = 4 * m * static_cast<Wide>(k_powers_of_ten.at[p]);
  const Wide half = static_cast<Wide>(1) << (shift - 1);
  if ((scaled & ((half << 1) - 1)) == half) return nullptr;
  c = static_cast<std::uint64_t>((scaled + half) >> shift);
  return reads_back(c, p) ? decimal_text(out, negative, c, p) : nullptr;
}

template <typename T>
char* shortest(char* out, T value) {
  if (!std::isfinite(value)) return out;
  // Whole numbers below the type's last exact integer, the usual volumes,
  // counts and capacities, have no shorter form than their digits.
  constexpr T k_exact = std::is_same_v<T, float> ? T(16777216) : T(9007199254740992.0);
  if (value < k_exact && value > -k_exact) {
    const auto whole = static_cast<long long>(value);
    if (static_cast<T>(whole) == value) return std::to_chars(out, out + k_shortest_text_bytes, whole).ptr;
  }
  if (char* end = fraction_text(out, value)) return end;
  const std::to_chars_result r = std::to_chars(out, out + k_shortest_text_bytes, value, std::chars_format::fixed);
  // The room is that of the longest text; a failure here would be a fault of
  // this function, never a text cut short.
  if (r.ec != std::errc()) throw std::logic_error("shortest_text: no room for the text of a number");
  return r.ptr;
}

template <typename T>
std::string shortest_string(T value) {
  char buffer[k_shortest_text_bytes];
  return std::string(buffer, shortest(buffer, value));
}

}  // namespace

char* shortest_text(char* out, float value) { return shortest(out, value); }
char* shortest_text(char* out, double value) { return shortest(out, value); }
std::string shortest_text(float value) { return shortest_string(value); }
std::string shortest_text(double value) { return shortest_string(value); }

}  // namespace norax
