// One parser for each kind of number field: the fixed-column fields of the
// run's input files, the header's digit texts, and the whole and decimal
// numbers of CSV cells, free-form words and command-line values.
#include "base/number_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace norax {
namespace {

// parse_int_field drops blanks anywhere in the field, so " 1 2 " reads as 12 and an empty or
// all-blank field as 0. One sign may come before the digits, even with blanks between (" - 5" is
// -5). A sign with no digits, a second sign, a trailing sign, a point, or a value outside int32_t
// fails.
TEST(NumberFields, ParseIntField) {
  struct Case { const char* text; bool ok; std::int32_t expected; };
  const Case k_cases[] = {
      {"  12", true, 12},      {" 1 2 ", true, 12},    {"    ", true, 0},         {"", true, 0},
      {"-5", true, -5},        {"+5", true, 5},        {" - 5", true, -5},       {"007", true, 7},
      {"-2147483648", true, -2147483647 - 1},          {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"12x4", false, 0},    {"+", false, 0},          {"-", false, 0},
      {"+-5", false, 0},       {"--5", false, 0},      {"5-", false, 0},         {"1.5", false, 0},
      // As the run writes its own fields, and past nine digits.
      {"  -123456789", true, -123456789},              {" 999999999", true, 999999999},
      {" 1234567890", true, 1234567890},               {" -2147483649", false, 0},
  };
  // Each case starts from -1, but only a successful parse has its value checked.
  for (const Case& c : k_cases) {
    std::int32_t value = -1;
    EXPECT_EQ(c.ok, parse_int_field(c.text, value)) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(c.expected, value) << '"' << c.text << '"';
    }
  }
}

// parse_real_field drops blanks as the integer parser does, and reads an empty field as 0. It
// takes E or D as the exponent letter, so "1.5D2" is 150. It fails on a lone point or sign, an
// exponent with no digits, a second point, and "1e99", which is past a float's range.
TEST(NumberFields, ParseRealField) {
  struct Case { const char* text; bool ok; float expected; };
  const Case k_cases[] = {
      {"1.5", true, 1.5f},     {" 1 . 5 ", true, 1.5f}, {"", true, 0.0f},        {"   ", true, 0.0f},
      {"-.5", true, -0.5f},    {"+2.", true, 2.0f},     {"12", true, 12.0f},     {"-12", true, -12.0f},
      {"1.5E2", true, 150.0f}, {"1.5D2", true, 150.0f}, {"25e-1", true, 2.5f},   {"0.1", true, 0.1f},
      {"12x4", false, 0.0f},   {".", false, 0.0f},      {"-", false, 0.0f},      {"1e", false, 0.0f},
      {"1.2.3", false, 0.0f},  {"+-1", false, 0.0f},    {"E5", false, 0.0f},     {"1e99", false, 0.0f},
  };
  for (const Case& c : k_cases) {
    float value = -1.0f;
    EXPECT_EQ(c.ok, parse_real_field(c.text, value)) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(c.expected, value) << '"' << c.text << '"';
    }
  }
}

// Each blank is read as the digit 0. "   12 34" is 00012034, which is 12034, and "1       " is
// 10000000. Any other non-digit gives -999999: a sign, a point, a letter or an embedded NUL.
TEST(NumberFields, DigitsToInteger) {
  struct Case { std::string text; std::int32_t expected; };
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

// The whole text of a CSV cell, a word or an option value, nothing more.
TEST(NumberFields, WholeNumbers) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"12", true, 12},   {"-5", true, -5},   {"+5", true, 5},    {"007", true, 7},
      {"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", false, 0},       {"", false, 0},     {" 12", false, 0},
      {"12 ", false, 0},  {"1 2", false, 0},  {"+", false, 0},    {"-", false, 0},
      {"+-5", false, 0},  {"++5", false, 0},  {"1.0", false, 0},  {"1e3", false, 0},
      {"0x10", false, 0}, {"1,000", false, 0},
  };
  // A failed parse is checked as well: the value must still be the -1 it started with.
  for (const Case& c : cases) {
    std::int64_t value = -1;
    EXPECT_EQ(c.ok, parse_whole_number(c.text, value)) << '"' << c.text << '"';
    EXPECT_EQ(c.ok ? c.expected : -1, value) << '"' << c.text << '"';
  }
  // The int32_t overload is bounded by its own type. 2147483648 would fit an int64_t, yet it fails
  // here.
  std::int32_t narrow = -1;
  EXPECT_TRUE(parse_whole_number("2147483647", narrow));
  EXPECT_EQ(2147483647, narrow);
  EXPECT_FALSE(parse_whole_number("2147483648", narrow)) << "beyond the type";
  EXPECT_EQ(2147483647, narrow) << "left as it was";
}

// parse_decimal_number differs from parse_real_field in several ways. It rejects blanks, a D
// exponent, infinities, NaN and hex floats. It fails past a double's range, so "1e400" fails. It
// keeps subnormals: "4.9e-324" reads as the smallest denormal.
TEST(NumberFields, DecimalNumbers) {
  struct Case {
    const char* text;
    bool ok;
    double expected;
  };
  const Case cases[] = {
      {"1.5", true, 1.5},       {"-0.25", true, -0.25},   {"+2", true, 2.0},       {".5", true, 0.5},
      {"5.", true, 5.0},        {"1e3", true, 1000.0},    {"2.5E-3", true, 0.0025}, {"1e300", true, 1e300},
      {"-1e308", true, -1e308}, {"4.9e-324", true, std::numeric_limits<double>::denorm_min()},
      {"", false, 0},           {" 1", false, 0},         {"1 ", false, 0},        {"+-1", false, 0},
      {"--1", false, 0},        {"1e", false, 0},         {"1.2.3", false, 0},     {"e5", false, 0},
      {"1e400", false, 0},      {"-1e400", false, 0},     {"inf", false, 0},       {"-infinity", false, 0},
      {"nan", false, 0},        {"0x1p3", false, 0},      {"1,5", false, 0},       {"1D2", false, 0},
  };
  // As with the whole numbers, the value of a failed parse must stay at its starting -1.0.
  for (const Case& c : cases) {
    double value = -1.0;
    EXPECT_EQ(c.ok, parse_decimal_number(c.text, value)) << '"' << c.text << '"';
    EXPECT_EQ(c.ok ? c.expected : -1.0, value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace norax
