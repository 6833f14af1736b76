/*
 * Turns NXPERIODMAP.CSV into a PeriodMap. The file reader and the text parser each build a CsvRows
 * and hand it to one row loop. That loop checks each period's name, group and hours and keeps the
 * rows in file order. A file that is absent gives a map whose present flag stays false.
 */
#include "input/period_map.h"

#include <cmath>

#include "base/run_files.h"
#include "base/shortest_text.h"
#include "base/utf8_text.h"
#include "input/csv_rows.h"

namespace norax {
namespace {

// The period and group columns are dereferenced at once. Hours is looked up as optional and read
// only when the header has it.
PeriodMap period_map_from(CsvRows& rows, int groups) {
  PeriodMap map;
  map.present = true;
  const std::size_t period = *rows.column("period", true);
  const std::size_t group = *rows.column("group", true);
  const std::optional<std::size_t> hours = rows.column("hours", false);
  while (rows.next()) {
    PeriodEntry entry;
    // Names reach the outputs, which are UTF-8.
    append_clean_utf8(entry.name, rows.cell(period));
    // Duplicate names are refused, since find returns only the first entry with a name.
    if (map.find(entry.name) != nullptr) rows.fail("period \"" + entry.name + "\" is given twice");
    if (const std::optional<double> g = rows.number(group, "group")) {
      // A group must be whole and within 1..groups: with 4 groups, 2.5, 0 and 5 all fail. A cell
      // that yields no number leaves the group unset, the whole-day period.
      if (*g != std::floor(*g) || *g < 1.0 || *g > groups)
        rows.fail("group " + shortest_text(*g) + " of period \"" + entry.name + "\" is not a group of the network (1 to " +
                  std::to_string(groups) + ")");
      entry.group = static_cast<int>(*g);
    }
    if (hours) {
      entry.hours = rows.number(*hours, "hours");
      // The negated test refuses NaN as well as 0 and negative hours.
      if (entry.hours && !(*entry.hours > 0.0)) rows.fail("hours " + shortest_text(*entry.hours) + " must lie above 0");
    }
    entry.line = rows.line();
    map.periods.push_back(std::move(entry));
  }
  return map;
}

}  // namespace

const PeriodEntry* PeriodMap::find(std::string_view name) const {
  for (const PeriodEntry& entry : periods)
    if (entry.name == name) return &entry;
  return nullptr;
}

PeriodMap parse_period_map(std::string_view contents, const std::string& display_name, int groups) {
  CsvRows rows(contents, display_name);
  return period_map_from(rows, groups);
}

PeriodMap read_period_map(const std::filesystem::path& dir, int groups) {
  const std::filesystem::path path = dir / k_period_map_file_name;
  if (!input_present(path, k_period_map_file_name)) return PeriodMap{};
  CsvRows rows(path, k_period_map_file_name);
  return period_map_from(rows, groups);
}

}  // namespace norax
