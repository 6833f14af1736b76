// NXCOUNTS.CSV and NXPERIODMAP.CSV: the counts by time period and vehicle
// class that norax-net build writes beside the network, read by the run from
// its folder when present.
//
// NXCOUNTS.CSV, one row per count, header row
//   a,b,period,class,group,value,count,station
//   a, b     the network's node numbers of the stored entry's A and B
//   period   the period's name as the count table gives it (may be empty)
//   class    the vehicle class's name (may be empty)
//   group    1-based group of the network the period maps to; empty for the
//            total period: the sum over all groups
//   value    1-based value column the class maps to; empty for the total
//            class: the value columns that make the link volume (1..NORAXL)
//   count    the count, a number not below 0
//   station  count-station id, or empty; rows of one non-empty station,
//            period and class are one comparison (a count spanning split
//            links): their links' volumes summed, the count (the same on
//            each row) taken once
// NXPERIODMAP.CSV (read by input/period_map.h), one row per period:
//   period,group,hours
//   group empty for the total period; hours empty when not given. The hourly
//   GEH of a period is taken on volume/hours and count/hours; a period
//   without hours is compared on its flows as given.
// Both are read by the one reader of the run's CSV tables (input/csv_rows.h):
// the columns are found by name in the header row, blanks around a cell are
// dropped; station may be left out, other columns are passed over. A period
// names one group and a class one value column throughout the file, and
// NXPERIODMAP.CSV gives a period the group NXCOUNTS.CSV does. Records are
// bounded as every text input is (base/text_file.h); names are kept as UTF-8
// (a byte that is not, or a control character, as U+FFFD). Every fault ends
// the run with a file error naming the file, the row and the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/period_map.h"

namespace norax {

inline constexpr const char* k_counts_file_name = "NXCOUNTS.CSV";

// One row of NXCOUNTS.CSV, in 32 bytes: a file of millions of counts costs
// one of these per count.
struct PeriodCount {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
  std::uint32_t row = 0;      // 0-based data row of the file
  std::int32_t stratum = 0;   // index of its period and class in PeriodCounts::strata
  std::int32_t station = -1;  // index in PeriodCounts::stations; -1 without one
  std::int16_t group = -1;    // 0-based; -1: the sum over the groups
  std::int16_t value = -1;    // 0-based; -1: the value columns of the link volume
  double count = 0.0;

  std::uint64_t key() const {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a_node)) << 32 | static_cast<std::uint32_t>(b_node);
  }
};

// A period and class pair some row names, in the order first named.
struct CountStratum {
  std::string period;
  std::string vehicle_class;
  std::int16_t group = -1;  // as the rows give it
  std::int16_t value = -1;
};

struct PeriodCounts {
  // Sorted by A, B and row (the links' keys sorted a byte at a time): the
  // order of the link pass's walk.
  std::vector<PeriodCount> rows;
  std::vector<CountStratum> strata;
  std::vector<std::string> stations;
  PeriodMap periods;  // NXPERIODMAP.CSV (input/period_map.h)

  bool empty() const { return rows.empty(); }
  // The hours of a period by NXPERIODMAP.CSV; empty when it gives none.
  std::optional<double> hours_of(std::string_view period) const;
};

// Reads NXCOUNTS.CSV and NXPERIODMAP.CSV of `dir`; empty tables when there
// is no NXCOUNTS.CSV. `groups` and `values` are G and V of the network: a row
// naming a group or value column beyond them is an error.
PeriodCounts read_period_counts(const std::filesystem::path& dir, int groups, int values);
// The same with NXPERIODMAP.CSV as the caller read it (read_period_map), so
// that a run reads it once for the counts and the observed speeds.
PeriodCounts read_period_counts(const std::filesystem::path& dir, int groups, int values, PeriodMap periods);

// The same from the files' contents (for tests); `period_map` may be empty
// for no NXPERIODMAP.CSV.
PeriodCounts parse_period_counts(std::string_view counts, std::string_view period_map, int groups, int values);

}  // namespace norax
