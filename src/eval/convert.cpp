#include "eval/convert.h"

namespace norax {

std::int32_t digits_to_integer(std::string_view text) {
  std::int64_t value = 0;
  for (char c : text) {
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

std::int32_t unsigned16(std::int16_t value) { return static_cast<std::uint16_t>(value); }

std::string word_to_characters(std::uint32_t word) {
  std::string out(4, ' ');
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((word >> (24 - 8 * i)) & 0xFFu);
  return out;
}

}  // namespace norax
