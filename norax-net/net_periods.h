// Time periods and vehicle classes of count and volume tables on the groups
// and value columns of a network (--periods, --classes, --total,
// --period-hours), and the two files build and tntp write of them beside the
// network: NXCOUNTS.CSV (a,b,period,class,group,value,count,station, one row
// per count) and NXPERIODMAP.CSV (period,group,hours, one row per period).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norax::tools {


// Names match exactly, case included, as the tables write them.
struct PeriodMap {
  std::vector<std::pair<std::string, int>> periods;     // --periods NAME:G, in the order given
  std::vector<std::pair<std::string, int>> classes;     // --classes NAME:V
  std::vector<std::string> totals;                      // --total NAME,...: the sum over groups or value columns
  std::vector<std::pair<std::string, double>> hours;    // --period-hours NAME:H

  bool given() const { return !periods.empty() || !classes.empty() || !totals.empty() || !hours.empty(); }
  bool is_total(const std::string& name) const;
  // The group of a period (the value column of a class), 1-based; 0 for a
  // total; nullopt for a name the options do not map.
  std::optional<int> group_of(const std::string& period) const;
  std::optional<int> value_of(const std::string& vehicle_class) const;
};

// Takes --periods, --classes, --total and --period-hours into `map`; false
// for another option.
bool apply_period_option(const std::string& option, const std::string& value, PeriodMap& map);

// Checks the options against each other and against the network's groups and
// value columns: a name both mapped and total, hours of a period not named,
// a group or value column the network does not have.
void check_period_map(const PeriodMap& map, int groups, int values);

// One count of NXCOUNTS.CSV.
struct PeriodCount {
  std::size_t entry = 0;  // the link entry: its place in the keys joined
  std::string period, vehicle_class;
  int group = 0;  // 1-based; 0: the sum over the groups
  int value = 0;  // 1-based; 0: the sum of the value columns of the link volume
  double count = 0;
  std::string station;
  int row = 0;     // the count table's row, for messages and the file's order
  int column = 0;  // the count column of a wide row, for the file's order
};

// Text of NXCOUNTS.CSV; `nodes` holds each entry's stored A and B node.
std::string counts_csv_text(const std::vector<PeriodCount>& counts,
                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& nodes);

// Text of NXPERIODMAP.CSV: the periods of --periods in their order, then the
// names of --total that stand for a period (group empty), each with its
// --period-hours or empty.
std::string period_map_csv_text(const PeriodMap& map, const std::vector<std::string>& total_periods);

}  // namespace norax::tools
