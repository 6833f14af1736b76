/*
 * Tests the run clock. It covers formatting a broken-down time into an 8-character date (day,
 * month abbreviation, two-digit year, trailing blank) and an HH:MM:SS time. It also covers parsing
 * SOURCE_DATE_EPOCH text, and taking the clock either from a usable epoch value in UTC or from the
 * system clock otherwise.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace norax {
namespace {

// Fills only the calendar fields, converted to std::tm offsets (years since 1900, months from 0),
// and leaves the rest zero.
std::tm broken_down(int year, int month, int day, int hour, int minute, int second) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  return when;
}

TEST(ClockTest, FormatsDateAndTime) {
  RunClock clock = format_run_clock(broken_down(2007, 3, 5, 9, 4, 5));
  EXPECT_EQ("05MAR07 ", clock.date);
  EXPECT_EQ("09:04:05", clock.time);

  // The year prints as its last two digits, so 2000 gives "00" and 1999 gives "99".
  clock = format_run_clock(broken_down(2000, 12, 31, 23, 59, 58));
  EXPECT_EQ("31DEC00 ", clock.date);
  EXPECT_EQ("23:59:58", clock.time);

  clock = format_run_clock(broken_down(1999, 1, 1, 0, 0, 0));
  EXPECT_EQ("01JAN99 ", clock.date);
  EXPECT_EQ("00:00:00", clock.time);
}

TEST(ClockTest, MonthNames) {
  const char* const k_months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int month = 1; month <= 12; ++month)
    EXPECT_EQ(std::string("10") + k_months[month - 1] + "24 ", format_run_clock(broken_down(2024, month, 10, 1, 2, 3)).date)
        << month;
}

TEST(ClockTest, SourceDateEpochCountsOnlyAsDigitsAlone) {
  struct Case { const char* text; bool usable; std::int64_t seconds; };
  // Only plain decimal digits count, with leading zeros allowed ("007" gives 7). Signs, blanks,
  // fractions, empty text and a 20-digit value beyond the signed 64-bit range are refused.
  const Case k_cases[] = {
      {"1173085445", true, 1173085445}, {"0", true, 0},          {"007", true, 7},
      {"", false, 0},                   {" 1", false, 0},        {"1 ", false, 0},
      {"-1", false, 0},                 {"+1", false, 0},        {"12a", false, 0},
      {"1.5", false, 0},                {"99999999999999999999", false, 0},
  };
  for (const Case& c : k_cases) {
    std::optional<std::int64_t> seconds = parse_source_date_epoch(c.text);
    EXPECT_EQ(c.usable, seconds.has_value()) << '"' << c.text << '"';
    // The value is compared only when a result exists, so a wrong refusal fails the first check
    // without dereferencing an empty optional.
    if (c.usable && seconds) {
      EXPECT_EQ(c.seconds, *seconds) << '"' << c.text << '"';
    }
  }
  EXPECT_FALSE(parse_source_date_epoch(nullptr).has_value());
}

TEST(ClockTest, SourceDateEpochIsTakenInUtc) {
  RunClock clock = take_run_clock("1173085445");
  EXPECT_EQ("05MAR07 ", clock.date);
  EXPECT_EQ("09:04:05", clock.time);

  // Epoch 0 is the first second of 1 January 1970.
  clock = take_run_clock("0");
  EXPECT_EQ("01JAN70 ", clock.date);
  EXPECT_EQ("00:00:00", clock.time);
}

// Without a usable SOURCE_DATE_EPOCH the clock is read; only the shape is fixed.
TEST(ClockTest, UnusableSourceDateEpochReadsTheClock) {
  // These texts are all refused by the parser, so the system clock is read. Only positions that
  // hold in any month are checked: the month letters, the blank at index 7 and the two colons.
  for (const char* text : {static_cast<const char*>(nullptr), "", "soon", "-5"}) {
    RunClock clock = take_run_clock(text);
    ASSERT_EQ(8u, clock.date.size());
    ASSERT_EQ(8u, clock.time.size());
    EXPECT_NE(nullptr, std::strstr("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC", clock.date.substr(2, 3).c_str()));
    EXPECT_EQ(' ', clock.date[7]);
    EXPECT_EQ(':', clock.time[2]);
    EXPECT_EQ(':', clock.time[5]);
  }
}

}  // namespace
}  // namespace norax
