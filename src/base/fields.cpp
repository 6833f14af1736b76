#include "base/fields.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace norax {

std::string trim_blanks(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::string();
  return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

std::string trim_trailing_blanks(std::string_view text) {
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

bool prints_as_zero(float value, bool whole_numbers) {
  if (!whole_numbers) return value == 0.0f;
  const std::optional<std::int32_t> whole = whole_number(value);
  return whole && *whole == 0;
}
namespace {

std::string stars(int width) { return std::string(static_cast<std::size_t>(width > 0 ? width : 0), '*'); }

std::string right_align(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return stars(width);
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

__extension__ typedef unsigned __int128 u128;

std::string u128_digits(u128 v) {
  if (v == 0) return "0";
  char buf[48];
  int n = 0;
  while (v != 0) {
    buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  std::string s;
  while (n > 0) s += buf[--n];
  return s;
}

// |value| * 10^decimals rounded to a whole number, ties away from zero, computed
// exactly from the float's mantissa and exponent. Empty when it is too large to
// print in any report field.
std::optional<u128> scaled_magnitude(float value, int decimals) {
  float magnitude = std::fabs(value);
  if (magnitude == 0.0f) return u128{0};
  // No report field is wider than 20 columns; anything at or above 1e20 is
  // asterisks whatever the width.
  if (!(magnitude < 1e20f)) return std::nullopt;
  int exponent = 0;
  float fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction * 2^exponent
  // 24-bit mantissa: magnitude = mantissa * 2^(exponent - 24).
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
  int shift = exponent - 24;
  u128 scaled = mantissa;
  for (int i = 0; i < decimals; ++i) scaled *= 10;
  if (shift >= 0) return scaled << shift;
  int right = -shift;
  if (right > 120) return u128{0};  // far below half a unit of the last place
  u128 whole = scaled >> right;
  u128 remainder = scaled - (whole << right);
  u128 half = u128{1} << (right - 1);
  if (remainder >= half) ++whole;
  return whole;
}

}  // namespace

char* put_stars(char* out, int width) {
  for (int i = 0; i < width; ++i) *out++ = '*';
  return out;
}

char* put_any_int_field(char* out, std::int64_t value, int width) {
  if (width <= 0) return out;
  // Digits from the right; the magnitude as unsigned so that the lowest value
  // has one too.
  char digits[24];
  char* first = digits + sizeof digits;
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';
  const int length = static_cast<int>(digits + sizeof digits - first);
  if (length > width) return put_stars(out, width);
  for (int i = length; i < width; ++i) *out++ = ' ';
  std::memcpy(out, first, static_cast<std::size_t>(length));
  return out + length;
}

std::string int_field(std::int64_t value, int width) {
  std::string field(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
  put_int_field(field.data(), value, width);
  return field;
}

std::string fixed_field(float value, int width, int decimals) {
  if (!std::isfinite(value)) return stars(width);
  std::optional<u128> scaled = scaled_magnitude(value, decimals);
  if (!scaled) return stars(width);
  u128 unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  std::string int_part = u128_digits(*scaled / unit);
  std::string frac_part = u128_digits(*scaled % unit);
  if (decimals > 0) frac_part.insert(0, static_cast<std::size_t>(decimals) - frac_part.size(), '0');
  else frac_part.clear();
  std::string sign = value < 0.0f ? "-" : "";
  std::string text = sign + int_part + "." + frac_part;
  if (static_cast<int>(text.size()) > width && int_part == "0") text = sign + "." + frac_part;
  return right_align(text, width);
}

std::optional<std::int32_t> whole_number(float value) {
  float rounded = value + 0.5f;
  if (!std::isfinite(rounded)) return std::nullopt;
  float truncated = std::trunc(rounded);
  // 2^31 is exactly representable; every float below it in magnitude fits.
  if (truncated >= 2147483648.0f || truncated < -2147483648.0f) return std::nullopt;
  return static_cast<std::int32_t>(truncated);
}

std::string whole_field(float value, int width) {
  std::optional<std::int32_t> whole = whole_number(value);
  if (!whole) return stars(width);
  return int_field(*whole, width);
}

std::string text_field(std::string_view text, int width) {
  std::string out(text.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

std::optional<std::int32_t> nearest_whole(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  float rounded = std::round(value);  // halves away from zero
  if (rounded >= 2147483648.0f || rounded < -2147483648.0f) return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace norax
