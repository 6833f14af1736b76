#include "base/fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <limits>

namespace norax {
namespace {

TEST(FieldsTest, IntFieldRightAlignsAndOverflowsToAsterisks) {
  struct Case { std::int64_t value; int width; const char* expected; };
  const Case k_cases[] = {
      {42, 5, "   42"}, {-42, 5, "  -42"}, {-42, 3, "-42"}, {-42, 2, "**"},
      {0, 1, "0"},      {123456, 5, "*****"}, {99999, 5, "99999"},
  };
  for (const Case& c : k_cases) EXPECT_EQ(c.expected, int_field(c.value, c.width)) << c.value << " width " << c.width;
}

// Every width against a field formed here by printf, around each power of ten
// (where the digits, the pairs of digits and the room in the field change),
// on both sides of zero and at the ends of the range.
TEST(FieldsTest, IntFieldAgreesWithPrintfAtEveryWidth) {
  std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t power = 1; power <= 1000000000000LL; power *= 10)
    for (std::int64_t near : {power - 1, power, power + 1, 2 * power + 3})
      for (std::int64_t value : {near, -near}) values.push_back(value);
  for (int width = 1; width <= 12; ++width) {
    for (std::int64_t value : values) {
      char text[32];
      std::snprintf(text, sizeof text, "%*lld", width, static_cast<long long>(value));
      std::string expected = text;
      if (static_cast<int>(expected.size()) > width) expected = std::string(static_cast<std::size_t>(width), '*');
      std::string field(static_cast<std::size_t>(width) + 1, '#');
      EXPECT_EQ(field.data() + width, put_int_field(field.data(), value, width)) << value << " width " << width;
      EXPECT_EQ(expected + "#", field) << value << " width " << width << ": the field and nothing past it";
    }
  }
}

TEST(FieldsTest, FixedFieldLayout) {
  struct Case { float value; int width, decimals; const char* expected; };
  const Case k_cases[] = {
      {12.5f, 7, 2, "  12.50"},
      {12345.0f, 6, 0, "12345."},      // 0 decimals still ends in a full stop
      {12345.0f, 5, 0, "*****"},       // the full stop does not fit
      {0.5f, 5, 2, " 0.50"},           // "0" before the point when there is room
      {0.5f, 4, 2, "0.50"},
      {0.5f, 3, 2, ".50"},             // no room for the "0"
      {0.5f, 2, 2, "**"},
      {-0.5f, 5, 2, "-0.50"},
      {-0.5f, 4, 2, "-.50"},
      {-0.5f, 3, 2, "***"},
      {0.25f, 2, 0, "0."},
      {0.0f, 5, 2, " 0.00"},
      {0.0f, 3, 2, ".00"},
      {-0.0f, 5, 2, " 0.00"},          // negative zero has no sign
      {-0.001f, 6, 2, " -0.00"},       // below zero keeps its sign after rounding
      {-1e-45f, 5, 2, "-0.00"},        // smallest subnormal
      {1e-30f, 5, 2, " 0.00"},
      {0.996f, 4, 2, "1.00"},          // rounds up into the whole part
      {0.996f, 3, 2, "***"},           // "1" is not a dropped "0"
      {999.996f, 7, 2, "1000.00"},     // carry through every digit
      {999.996f, 6, 2, "******"},
      {1.5f, 12, 9, " 1.500000000"},
      {1e10f, 12, 0, "10000000000."},
      {-1e10f, 12, 0, "************"},
      {16777216.0f, 10, 1, "16777216.0"},
      {3e38f, 20, 2, "********************"},
  };
  for (const Case& c : k_cases)
    EXPECT_EQ(c.expected, fixed_field(c.value, c.width, c.decimals))
        << c.value << " width " << c.width << " decimals " << c.decimals;
}

// The value rounded is the float's exact binary value, and an exact tie goes
// away from zero, where printf would round it to even.
TEST(FieldsTest, FixedFieldRoundsExactBinaryValueTiesAwayFromZero) {
  struct Case { float value; int width, decimals; const char* expected; };
  const Case k_cases[] = {
      {0.125f, 5, 2, " 0.13"},    // exactly 0.125: a tie
      {-0.125f, 5, 2, "-0.13"},
      {0.625f, 5, 2, " 0.63"},    // printf gives 0.62
      {2.675f, 5, 2, " 2.67"},    // stored as 2.67499995...: below the tie
      {-2.675f, 5, 2, "-2.67"},
      {0.15f, 4, 1, " 0.2"},      // stored as 0.15000000596...: above
      {0.35f, 4, 1, " 0.3"},      // stored as 0.34999999403...: below
      {0.5f, 3, 0, " 1."},
      {1.5f, 3, 0, " 2."},
      {2.5f, 3, 0, " 3."},        // printf gives "2."
      {-2.5f, 3, 0, "-3."},
      {-0.5f, 3, 0, "-1."},
      {-0.4f, 3, 0, "-0."},
      {1.0000001f, 10, 7, " 1.0000001"},
  };
  for (const Case& c : k_cases)
    EXPECT_EQ(c.expected, fixed_field(c.value, c.width, c.decimals))
        << c.value << " width " << c.width << " decimals " << c.decimals;
}

TEST(FieldsTest, NotFiniteValuesAreAsterisks) {
  const float k_values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
  for (float value : k_values) {
    EXPECT_EQ("********", fixed_field(value, 8, 2)) << value;
    EXPECT_EQ("******", whole_field(value, 6)) << value;
    EXPECT_FALSE(whole_number(value).has_value()) << value;
    EXPECT_FALSE(nearest_whole(value).has_value()) << value;
  }
}

// Add 0.5 in single precision, then truncate toward zero.
TEST(FieldsTest, WholeNumberAddsHalfAndTruncates) {
  struct Case { float value; std::int32_t expected; };
  const Case k_cases[] = {
      {2.5f, 3},
      {-2.7f, -2},
      {1234.5f, 1235},
      {-0.7f, 0},
      {-2.5f, -2},
      {-3.5f, -3},
      {0.49f, 0},
      {0.49999997f, 1},        // the sum 0.99999997 rounds to 1.0f in single precision
      {8388609.0f, 8388610},   // 8388609.5 is not a float; the sum rounds to even
      {2147483520.0f, 2147483520},
      {-2147483648.0f, -2147483647 - 1},
  };
  for (const Case& c : k_cases) {
    std::optional<std::int32_t> whole = whole_number(c.value);
    ASSERT_TRUE(whole.has_value()) << c.value;
    EXPECT_EQ(c.expected, *whole) << c.value;
  }
  EXPECT_FALSE(whole_number(2147483648.0f).has_value());
  EXPECT_FALSE(whole_number(-2147483904.0f).has_value());
  EXPECT_FALSE(whole_number(3e38f).has_value());
}

TEST(FieldsTest, WholeFieldPrintsTheWholeNumber) {
  struct Case { float value; int width; const char* expected; };
  const Case k_cases[] = {
      {2.5f, 3, "  3"}, {-2.7f, 3, " -2"}, {-0.7f, 2, " 0"}, {12345.6f, 5, "12346"},
      {12345.6f, 4, "****"}, {1e10f, 12, "************"},
  };
  for (const Case& c : k_cases) EXPECT_EQ(c.expected, whole_field(c.value, c.width)) << c.value << " width " << c.width;
}

TEST(FieldsTest, NearestWholeRoundsHalvesAwayFromZero) {
  struct Case { float value; std::int32_t expected; };
  const Case k_cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-0.4f, 0}, {0.49999997f, 0}};
  for (const Case& c : k_cases) EXPECT_EQ(c.expected, nearest_whole(c.value).value_or(-12345)) << c.value;
  EXPECT_FALSE(nearest_whole(2147483648.0f).has_value());
}

TEST(FieldsTest, TextFieldCutsOrPads) {
  EXPECT_EQ("AB  ", text_field("AB", 4));
  EXPECT_EQ("ABC", text_field("ABCDEF", 3));
  EXPECT_EQ("A    ", text_field("A  ", 5));
  EXPECT_EQ("   ", text_field("", 3));
}

}  // namespace
}  // namespace norax
