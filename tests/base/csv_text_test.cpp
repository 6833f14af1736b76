// The fields of the CSV files: a text quoted when it must be, a number as
// the shortest fixed decimal that reads back to it.
#include "base/csv_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace norax {
namespace {

TEST(CsvText, FieldsAreQuotedWhenTheyMustBe) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {{"FREEWAY", "FREEWAY"},
                        {"", ""},
                        {"A, B", "\"A, B\""},
                        {"12\" PIPE", "\"12\"\" PIPE\""},
                        {"TWO\r\nLINES", "\"TWO\r\nLINES\""},
                        {" LEADING", "\" LEADING\""}};
  for (const Case& c : cases) EXPECT_EQ(c.expected, csv_field(c.text)) << c.text;
  EXPECT_EQ("0.1", csv_number(0.1f)) << "shortest text that reads back to the float";
  EXPECT_EQ("1234.5", csv_number(1234.5));
  EXPECT_EQ("100000", csv_number(100000.0f)) << "never an exponent";
  EXPECT_EQ("0.00001", csv_number(0.00001));
  EXPECT_EQ("", csv_number(std::nan("")));
}

// The significant digits of a number's text: without sign, point, leading
// zeros, exponent, or the trailing zeros of its digits.
std::size_t significant_digits(std::string_view text) {
  std::string digits;
  for (char c : text.substr(0, text.find('e')))
    if (c >= '0' && c <= '9') digits += c;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  return digits.find_last_not_of('0') + 1 - first;
}

// csv_number of a finite value: it reads back to the same value, without an
// exponent; a whole number is its exact digits (every text of it is as long,
// the exact one is nearest); any other has as many significant digits as the
// shortest scientific text. Of texts as short it is the one std::to_chars
// picks, the nearest, ties to even.
template <typename T>
void expect_shortest_fixed(T value) {
  const std::string text = csv_number(value);
  SCOPED_TRACE(text);
  T back{};
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), back);
  ASSERT_EQ(std::errc(), read.ec);
  ASSERT_EQ(text.data() + text.size(), read.ptr);
  EXPECT_EQ(value, back);
  EXPECT_EQ(std::signbit(value) && value != T(0), text.front() == '-');
  EXPECT_EQ(std::string::npos, text.find_first_not_of("-.0123456789")) << "no exponent";
  char reference[400];
  auto reference_text = [&reference](std::to_chars_result r) {
    return std::string_view(reference, static_cast<std::size_t>(r.ptr - reference));
  };
  const T unsigned_zero = value == T(0) ? T(0) : value;
  if (value == std::trunc(value)) {
    EXPECT_EQ(reference_text(std::to_chars(reference, reference + sizeof reference, unsigned_zero,
                                           std::chars_format::fixed, 0)),
              text);
  } else {
    EXPECT_EQ(significant_digits(
                  reference_text(std::to_chars(reference, reference + sizeof reference, value, std::chars_format::scientific))),
              significant_digits(text));
  }
  EXPECT_EQ(reference_text(std::to_chars(reference, reference + sizeof reference, unsigned_zero, std::chars_format::fixed)),
            text);
}

TEST(CsvText, NumbersAreTheShortestFixedTextOverTheirWholeRange) {
  // The ends of the range: the fixed text of a double can run to hundreds of
  // digits; whole numbers up to and past the last exact integer; quarters
  // whose two one-digit texts both read back and lie as near (the tie goes
  // to the even digit).
  const double doubles[] = {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                            1e-300, 1e-70, 0.1, 0.3, 2.0 / 3.0, 1e63, 1e70, 1e300,
                            std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                            9007199254740991.0, 9007199254740992.0, 9007199254740994.0, -9007199254740992.0,
                            -0.0, 0.5, -0.5, 123456789012.5, -4503599627370495.5, 1125899906842624.25};
  for (double value : doubles) expect_shortest_fixed(value);
  const float floats[] = {std::numeric_limits<float>::denorm_min(), 1e-30f, 0.5f, 0.1f, 70.34483f, 16777215.0f,
                          16777216.0f, 16777218.0f, 8388607.5f, -0.5f, 3000000.25f, -3000000.75f, 3e10f, std::numeric_limits<float>::max(), -0.0f, -2.5f};
  for (float value : floats) expect_shortest_fixed(value);
  // Powers of two, whose value below is nearer than the one above, and their
  // neighbours.
  for (int exponent = -80; exponent < 60; ++exponent) {
    const double power = std::ldexp(1.0, exponent);
    for (double value : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300)}) {
      expect_shortest_fixed(value);
      expect_shortest_fixed(static_cast<float>(value));
      expect_shortest_fixed(std::nextafter(static_cast<float>(value), 0.0f));
    }
  }
  EXPECT_EQ("0", csv_number(-0.0)) << "a whole number, without its sign";
  EXPECT_EQ("3000000.2", csv_number(3000000.25f));
  EXPECT_EQ("-3000000.8", csv_number(-3000000.75f));
  EXPECT_EQ(309u, csv_number(1e308).size()) << "every digit of the whole number";
  EXPECT_EQ("", csv_number(std::numeric_limits<double>::infinity()));
  EXPECT_EQ("", csv_number(-std::numeric_limits<float>::infinity()));

  // Random values of every kind: any bit pattern; any mantissa with the
  // exponents of the link values (a float from 2^-10 to 2^24, a double from
  // 2^-17 to 2^53); ratios and decimals like the link values and the
  // neighbours of decimals; binary fractions and whole numbers around the
  // exact-integer limits.
  std::mt19937_64 random(11);
  auto pick = [&random](std::uint64_t n) { return random() % n; };
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    const double decimal = static_cast<double>(pick(100000000)) / std::pow(10.0, static_cast<double>(pick(18)));
    const double doubles_of_kind[] = {
        std::bit_cast<double>(bits),
        std::bit_cast<double>(((1006 + pick(70)) << 52) | (bits & 0x800FFFFFFFFFFFFF)),
        static_cast<double>(pick(2000000)) / static_cast<double>(1 + pick(100000)),
        decimal,
        std::nextafter(decimal, pick(2) == 0 ? 0.0 : 1e300),
        std::ldexp(static_cast<double>(2 * pick(1000000) + 1), -static_cast<int>(pick(80))),
        -std::ldexp(static_cast<double>(pick(1000000)), static_cast<int>(pick(70))),
    };
    for (double value : doubles_of_kind) {
      if (!std::isfinite(value)) continue;
      expect_shortest_fixed(value);
      if (std::isfinite(static_cast<float>(value))) expect_shortest_fixed(static_cast<float>(value));
    }
    for (std::uint32_t float_bits : {static_cast<std::uint32_t>(bits >> 32),
                                     static_cast<std::uint32_t>(((117 + pick(34)) << 23) | (bits & 0x807FFFFF))}) {
      const float value = std::bit_cast<float>(float_bits);
      if (std::isfinite(value)) expect_shortest_fixed(value);
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace norax
