// Numbers as text with a fixed count of decimals, hundredths and the
// differences of compared runs: every text whole (never cut short, whatever
// the value), no exponent, and a zero without a sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/difference_text.h"
#include "base/fixed_text.h"
#include "base/shortest_text.h"

namespace norax {
namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();
constexpr double k_denorm = std::numeric_limits<double>::denorm_min();

TEST(FixedText, RoundsToTheDecimalsAndSignsNoZero) {
  struct Case {
    double value;
    int decimals;
    Zeros zeros;
    const char* expected;
  };
  const Case cases[] = {
      {2.5, 2, Zeros::kept, "2.50"},          {2.5, 2, Zeros::dropped, "2.5"},
      {3.0, 2, Zeros::dropped, "3"},          {40.95, 2, Zeros::dropped, "40.95"},
      {216216.0, 6, Zeros::dropped, "216216"}, {1234.5678, 0, Zeros::kept, "1235"},
      {-0.001, 2, Zeros::kept, "0.00"},       {-0.001, 2, Zeros::dropped, "0"},
      {-0.0, 0, Zeros::kept, "0"},            {-1.25, 1, Zeros::kept, "-1.2"},
      {k_denorm, 3, Zeros::kept, "0.000"},    {-k_denorm, 0, Zeros::kept, "0"},
      {std::nan(""), 2, Zeros::kept, ""},     {k_inf, 0, Zeros::kept, ""},
      {-k_inf, 2, Zeros::dropped, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, fixed_text(c.value, c.decimals, c.zeros)) << c.value;
  EXPECT_THROW(fixed_text(1.0, -1), std::invalid_argument);
}

// The largest values take every digit, with any count of decimals: no text
// is ever cut at a buffer's end.
TEST(FixedText, TheLargestValuesAreWrittenWhole) {
  const std::string largest = fixed_text(-std::numeric_limits<double>::max(), 3);
  EXPECT_EQ(1u + 309u + 4u, largest.size());
  EXPECT_EQ("-17976931348623157", largest.substr(0, 18));
  EXPECT_EQ(".000", largest.substr(largest.size() - 4));
  const std::string e300 = fixed_text(1e300, 1, Zeros::dropped);
  EXPECT_EQ(301u, e300.size());
  EXPECT_EQ(std::string::npos, e300.find_first_not_of("0123456789"));
  EXPECT_EQ(1e300, std::stod(e300));
  // The smallest value, to every decimal it has: 1074 of them.
  const std::string tiny = fixed_text(k_denorm, 1074, Zeros::dropped);
  EXPECT_EQ(2u + 1074u, tiny.size());
  EXPECT_EQ(k_denorm, std::stod(tiny));
  EXPECT_LE(largest.size(), fixed_text_bytes(3));
}

TEST(FixedText, HundredthsAreTheDecimalsTheyStandFor) {
  struct Case {
    std::int64_t hundredths;
    const char* kept;
    const char* dropped;
  };
  const Case cases[] = {{72, "0.72", "0.72"},        {-5, "-0.05", "-0.05"},   {300, "3.00", "3"},
                        {4095, "40.95", "40.95"},    {0, "0.00", "0"},         {10, "0.10", "0.1"},
                        {-32768, "-327.68", "-327.68"},
                        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08", "-92233720368547758.08"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.kept, hundredths_text(c.hundredths, Zeros::kept)) << c.hundredths;
    EXPECT_EQ(c.dropped, hundredths_text(c.hundredths, Zeros::dropped)) << c.hundredths;
  }
}

// A message's number as the shortest text: 1e300 whole, a denormal to its
// last digit, nothing for a value that is not finite.
TEST(ShortestText, TheEdgesOfTheRangeFitTheirRoom) {
  struct Large {
    double value;
    std::size_t size;  // every digit of the whole number, and the sign
  };
  for (const Large& c : {Large{1e300, 301}, Large{-1e308, 310}, Large{std::numeric_limits<double>::max(), 309}}) {
    const std::string text = shortest_text(c.value);
    EXPECT_EQ(c.size, text.size()) << text;
    EXPECT_EQ(std::string::npos, text.find_first_not_of("-0123456789")) << text;
    EXPECT_EQ(c.value, std::strtod(text.c_str(), nullptr));
  }
  const std::string tiny = shortest_text(k_denorm);
  EXPECT_EQ("0." + std::string(323, '0') + "5", tiny);
  EXPECT_LE(tiny.size(), k_shortest_text_bytes);
  EXPECT_EQ("", shortest_text(std::nan("")));
  EXPECT_EQ("", shortest_text(-k_inf));
}

TEST(DifferenceText, DifferencesHaveTheDecimalsOfTheirOperands) {
  struct Case {
    const char* left;
    const char* right;
    std::string expected;  // left - right
  };
  const Case cases[] = {{"1208808", "967049.7", "241758.3"},
                        {"115.58999", "115.58998", "0.00001"},
                        {"0.34365", "0.274925", "0.068725"},
                        {"5", "5", "0"},
                        {"1.5", "2.25", "-0.75"},
                        {"1e+05", "2.5", "99997.5"},
                        // Too many decimals: the shortest text of the difference.
                        {"5e-324", "0", "0." + std::string(323, '0') + "5"},
                        {"0.000000000000000001", "0", "0.000000000000000001"},
                        {"1e-3", "1e-3", "0"}};
  for (const Case& c : cases) {
    const int decimals = std::max(decimals_of(c.left), decimals_of(c.right));
    EXPECT_EQ(c.expected, difference_text(std::strtod(c.left, nullptr) - std::strtod(c.right, nullptr), decimals))
        << c.left << " - " << c.right;
  }
  // Too large for the rounding to mend: the whole number's digits, every one.
  for (double value : {1e300 - 0.5, -1e308}) {
    const std::string text = difference_text(value, 1);
    EXPECT_EQ(std::string::npos, text.find_first_not_of("-0123456789")) << text;
    EXPECT_EQ(value, std::strtod(text.c_str(), nullptr));
  }
  EXPECT_EQ("", difference_text(k_inf, 0));
  EXPECT_EQ("", difference_text(std::nan(""), 2));
  // An exponent past any a double has counts as the largest.
  EXPECT_EQ(1100, decimals_of("1e-2147483648"));
  EXPECT_EQ(1100, decimals_of("1e-99999999999999999999"));
  EXPECT_EQ(0, decimals_of("1e2147483647"));
}

}  // namespace
}  // namespace norax
