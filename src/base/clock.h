// The run's date and time, taken once per run.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace norax {

struct RunClock {
  std::string date;  // DDMMMYY and one blank, 8 characters
  std::string time;  // HH:MM:SS, 8 characters
};

// Formats a broken-down time as the run date and time.
RunClock format_run_clock(const std::tm& when);

// The seconds of SOURCE_DATE_EPOCH when the text is ASCII digits alone and fits;
// otherwise empty.
std::optional<std::int64_t> parse_source_date_epoch(const char* text);

// The run's date and time: the instant SOURCE_DATE_EPOCH names, in UTC, when
// `source_date_epoch` holds a usable value; otherwise the local date and time now.
RunClock take_run_clock(const char* source_date_epoch);

}  // namespace norax
