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

}  // namespace norax
