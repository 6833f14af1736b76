/*
 * Checks three conversions against literal cases: digit text to an integer, a signed value read as
 * unsigned 16-bit, and a 32-bit word split into four characters, most significant byte first.
 */
#include "eval/convert.h"

#include <gtest/gtest.h>

namespace norax {
namespace {

TEST(ConvertTest, DigitsToInteger) {
  struct Case { std::string text; std::int32_t expected; };
  // Any character other than a digit or blank gives -999999, while empty or all-blank text gives
  // 0.
  const Case k_cases[] = {
      {"   12 34", 12034},   // a blank counts as the digit 0
      {"12.5", -999999},
      {"", 0},
      {"        ", 0},
      {"00000007", 7},
      {"1       ", 10000000},
      {"99999999", 99999999},
      {"-5", -999999},
      {"1234567X", -999999},
      {std::string("1\0", 2), -999999},
  };
  for (const Case& c : k_cases) EXPECT_EQ(c.expected, digits_to_integer(c.text)) << '"' << c.text << '"';
}

TEST(ConvertTest, Unsigned16) {
  EXPECT_EQ(5, unsigned16(5));
  EXPECT_EQ(32767, unsigned16(32767));
  EXPECT_EQ(65535, unsigned16(-1));
  EXPECT_EQ(32768, unsigned16(-32768));
}

TEST(ConvertTest, WordToCharactersMostSignificantByteFirst) {
  EXPECT_EQ("LINK", word_to_characters(0x4C494E4Bu));
  EXPECT_EQ("NODE", word_to_characters(0x4E4F4445u));
  EXPECT_EQ(std::string("A\0\xFF" "B", 4), word_to_characters(0x4100FF42u));
}

}  // namespace
}  // namespace norax
