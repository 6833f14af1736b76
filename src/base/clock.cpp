/*
 * Produces the run's fixed-width date and time strings, from the SOURCE_DATE_EPOCH seconds read in
 * UTC when the variable holds only digits that fit and gmtime_r accepts them, else from the local
 * time now.
 */
#include "base/clock.h"

#include <cstdio>

namespace norax {

RunClock format_run_clock(const std::tm& when) {
  static const char* const k_months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // A month outside 0..11 falls back to JAN instead of reading past the table.
  int month = when.tm_mon >= 0 && when.tm_mon < 12 ? when.tm_mon : 0;
  // Two digits of the year: tm_year 124 gives 2024 and then 24; a negative remainder is moved into
  // 0..99.
  int year = (when.tm_year + 1900) % 100;
  if (year < 0) year += 100;
  char date[16];
  char time[16];
  std::snprintf(date, sizeof date, "%02d%s%02d ", when.tm_mday % 100, k_months[month], year);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", when.tm_hour % 100, when.tm_min % 100, when.tm_sec % 100);
  return RunClock{date, time};
}

std::optional<std::int64_t> parse_source_date_epoch(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  std::int64_t seconds = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    // Stops before the multiply could overflow, so a digit string too long for int64 gives no
    // value.
    if (seconds > (INT64_MAX - 9) / 10) return std::nullopt;
    seconds = seconds * 10 + (*p - '0');
  }
  return seconds;
}

RunClock take_run_clock(const char* source_date_epoch) {
  std::tm when{};
  if (std::optional<std::int64_t> seconds = parse_source_date_epoch(source_date_epoch)) {
    auto instant = static_cast<std::time_t>(*seconds);
    if (gmtime_r(&instant, &when) != nullptr) return format_run_clock(when);
  }
  // Reached as well when gmtime_r cannot convert the parsed seconds.
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &when);
  return format_run_clock(when);
}

}  // namespace norax
