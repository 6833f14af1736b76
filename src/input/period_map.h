// NXPERIODMAP.CSV: the time periods of the network, as norax-net build writes
// them beside it: `period,group,hours`, one row per period; group is the
// 1-based group of the network the period's volumes and times are in (empty
// for a period that is the whole day, the sum over every group), hours the
// period's length (empty when not given). Columns are found by name; others
// are passed over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norax {

inline constexpr const char* k_period_map_file_name = "NXPERIODMAP.CSV";

struct PeriodEntry {
  std::string name;
  std::optional<int> group;     // 1-based; none for the whole day
  std::optional<double> hours;  // none when not given
  std::int64_t line = 0;        // line of the file the row ends on
};

struct PeriodMap {
  bool present = false;
  std::vector<PeriodEntry> periods;  // in file order
  const PeriodEntry* find(std::string_view name) const;
};

// Reads the map from its text; `groups` is the network's number of groups,
// which no period's group may pass. A faulty row ends the run with a
// file-layer error naming the file and the line.
PeriodMap parse_period_map(std::string_view contents, const std::string& display_name, int groups);

// NXPERIODMAP.CSV of `dir` when it is there, else a map that is not present.
PeriodMap read_period_map(const std::filesystem::path& dir, int groups);

}  // namespace norax
