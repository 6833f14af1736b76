#include "base/fixed_text.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace norax {

void append_fixed_text(std::string& out, double value, int decimals, Zeros zeros) {
  if (decimals < 0) throw std::invalid_argument("fixed_text: a negative count of decimals");
  if (!std::isfinite(value)) return;
  const std::size_t start = out.size();
  out.resize(start + fixed_text_bytes(decimals));
  char* const begin = out.data() + start;
  const std::to_chars_result r =
      std::to_chars(begin, out.data() + out.size(), value, std::chars_format::fixed, decimals);
  // The room is that of the longest text; a failure here would be a fault of
  // this function, never a text cut short.
  if (r.ec != std::errc()) throw std::logic_error("fixed_text: no room for the text of a number");
  const char* end = r.ptr;
  if (zeros == Zeros::dropped && decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  out.resize(static_cast<std::size_t>(end - out.data()));
  // A value that rounds to zero carries no sign.
  if (begin[0] == '-' && out.find_first_not_of("0.", start + 1) == std::string::npos) out.erase(start, 1);
}

std::string fixed_text(double value, int decimals, Zeros zeros) {
  std::string text;
  append_fixed_text(text, value, decimals, zeros);
  return text;
}

char* hundredths_text(char* out, std::int64_t hundredths, Zeros zeros) {
  if (hundredths < 0) *out++ = '-';
  // The magnitude unsigned, so that the lowest value has one too.
  const std::uint64_t magnitude =
      hundredths < 0 ? ~static_cast<std::uint64_t>(hundredths) + 1 : static_cast<std::uint64_t>(hundredths);
  out = std::to_chars(out, out + 20, magnitude / 100).ptr;
  const int fraction = static_cast<int>(magnitude % 100);
  if (zeros == Zeros::kept || fraction != 0) {
    *out++ = '.';
    *out++ = static_cast<char>('0' + fraction / 10);
    if (zeros == Zeros::kept || fraction % 10 != 0) *out++ = static_cast<char>('0' + fraction % 10);
  }
  return out;
}

std::string hundredths_text(std::int64_t hundredths, Zeros zeros) {
  char buffer[k_hundredths_text_bytes];
  return std::string(buffer, hundredths_text(buffer, hundredths, zeros));
}

}  // namespace norax
