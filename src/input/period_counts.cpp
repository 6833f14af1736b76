#include "input/period_counts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include "base/csv_reader.h"
#include "base/number_fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/shortest_text.h"
#include "base/text_file.h"
#include "base/utf8_text.h"
#include "input/network_format.h"

namespace norax {
namespace {

// A quote inside a bare cell is text; a record is bounded as a line of any
// text input is. The file is read as it goes, never held whole.
CsvOptions period_csv_options() {
  CsvOptions options;
  options.bare_quotes = true;
  options.max_record_bytes = k_max_text_line_bytes;
  return options;
}

// The records of one file with its header row read, columns found by name,
// and the file's wording of every fault: "NXCOUNTS.CSV: row 3 (line 4): ...".
class PeriodTable {
 public:
  PeriodTable(CsvRecordReader& records, std::string name, std::string_view header)
      : m_records(records), m_name(std::move(name)), m_header(header) {
    if (!m_records.next()) {
      check_fault();
      file_error(m_name + ": the file is empty; the header row \"" + m_header + "\" expected");
    }
    for (std::size_t i = 0; i < m_records.size(); ++i) m_names.emplace_back(m_records.field(i));
  }

  // The index of a column; -1 when the header has none and it may be left out.
  int column(std::string_view name, bool required) const {
    for (std::size_t i = 0; i < m_names.size(); ++i)
      if (m_names[i] == name) return static_cast<int>(i);
    if (required)
      file_error(m_name + ": line 1: the header row has no column \"" + std::string(name) + "\" (\"" + m_header +
                 "\" expected)");
    return -1;
  }

  bool next() {
    if (!m_records.next()) {
      check_fault();
      return false;
    }
    ++m_row;
    if (m_records.size() != m_names.size())
      fail(std::to_string(m_records.size()) + " cells, " + std::to_string(m_names.size()) + " expected (" + m_header +
           ")");
    return true;
  }

  std::string_view field(int column) const {
    return column < 0 ? std::string_view() : m_records.field(static_cast<std::size_t>(column));
  }
  // A name cell as UTF-8 text.
  std::string text(int column) const {
    std::string text;
    append_clean_utf8(text, field(column));
    return text;
  }
  // A whole number from `lowest` to `highest`; empty when the cell is empty
  // and `optional`.
  std::optional<std::int64_t> whole(int column, std::string_view what, std::int64_t lowest, std::int64_t highest,
                                    bool optional) const {
    const std::string_view cell = field(column);
    if (cell.empty()) {
      if (optional) return std::nullopt;
      fail(std::string(what) + " is empty");
    }
    std::int64_t value = 0;
    if (!parse_whole_number(cell, value) || value < lowest || value > highest)
      fail(std::string(what) + " \"" + std::string(cell) + "\" is not a whole number from " + std::to_string(lowest) +
           " to " + std::to_string(highest));
    return value;
  }
  // A decimal number; empty when the cell is empty and `optional`. `positive`:
  // above 0, else not below 0.
  std::optional<double> number(int column, std::string_view what, bool positive, bool optional) const {
    const std::string_view cell = field(column);
    if (cell.empty()) {
      if (optional) return std::nullopt;
      fail(std::string(what) + " is empty");
    }
    double value = 0.0;
    if (!parse_decimal_number(cell, value)) fail(std::string(what) + " \"" + std::string(cell) + "\" is not a number");
    if (positive ? !(value > 0.0) : value < 0.0)
      fail(std::string(what) + " " + shortest_text(value) + (positive ? " is not above 0" : " is below 0"));
    return value;
  }

  std::int64_t row() const { return m_row; }
  [[noreturn]] void fail(const std::string& what) const {
    file_error(m_name + ": row " + std::to_string(m_row) + " (line " + std::to_string(m_records.line()) + "): " + what);
  }

 private:
  void check_fault() const {
    if (m_records.fault() == CsvFault::read_error) file_error(m_name + ": " + m_records.fault_text());
    if (m_records.fault() != CsvFault::none)
      file_error(m_name + ": line " + std::to_string(m_records.line()) + ": " + m_records.fault_text());
  }

  CsvRecordReader& m_records;
  std::string m_name;
  std::string m_header;
  std::vector<std::string> m_names;
  std::int64_t m_row = 0;
};

// What the rows of the file say of each period and class: the group and value
// column they map to, the same on every row.
struct NameMap {
  std::map<std::string, std::int16_t> of;
  void check(const PeriodTable& table, std::string_view kind, const std::string& name, std::int16_t index,
             std::string_view column) {
    const auto [it, added] = of.emplace(name, index);
    if (added || it->second == index) return;
    auto shown = [](std::int16_t i) { return i < 0 ? std::string("empty") : std::to_string(i + 1); };
    table.fail(std::string(kind) + " \"" + name + "\" has " + std::string(column) + " " + shown(index) +
               " here and " + shown(it->second) + " on an earlier row");
  }
};

constexpr const char* k_counts_header = "a,b,period,class,group,value,count,station";

void read_counts(CsvRecordReader& records, int groups, int values, PeriodCounts& counts) {
  PeriodTable table(records, k_counts_file_name, k_counts_header);
  const int a_column = table.column("a", true), b_column = table.column("b", true);
  const int period_column = table.column("period", true), class_column = table.column("class", true);
  const int group_column = table.column("group", true), value_column = table.column("value", true);
  const int count_column = table.column("count", true), station_column = table.column("station", false);
  NameMap period_groups, class_values;
  std::map<std::pair<std::string, std::string>, std::int32_t> strata;
  std::unordered_map<std::string, std::int32_t> stations;
  while (table.next()) {
    if (counts.rows.size() >= UINT32_MAX) table.fail("more rows than a run takes");
    PeriodCount row;
    row.row = static_cast<std::uint32_t>(counts.rows.size());
    row.a_node = static_cast<std::int32_t>(*table.whole(a_column, "a", 1, network_format::k_max_node_number, false));
    row.b_node = static_cast<std::int32_t>(*table.whole(b_column, "b", 1, network_format::k_max_node_number, false));
    const auto group = table.whole(group_column, "group", 1, groups, true);
    const auto value = table.whole(value_column, "value", 1, values, true);
    row.group = static_cast<std::int16_t>(group ? *group - 1 : -1);
    row.value = static_cast<std::int16_t>(value ? *value - 1 : -1);
    row.count = *table.number(count_column, "count", false, false);
    std::string period = table.text(period_column), vehicle_class = table.text(class_column);
    period_groups.check(table, "period", period, row.group, "group");
    class_values.check(table, "class", vehicle_class, row.value, "value");
    const auto [stratum, added] =
        strata.emplace(std::pair{period, vehicle_class}, static_cast<std::int32_t>(counts.strata.size()));
    if (added) counts.strata.push_back({std::move(period), std::move(vehicle_class), row.group, row.value});
    row.stratum = stratum->second;
    if (!table.field(station_column).empty()) {
      const auto [station, new_station] =
          stations.emplace(table.text(station_column), static_cast<std::int32_t>(counts.stations.size()));
      if (new_station) counts.stations.push_back(station->first);
      row.station = station->second;
    }
    counts.rows.push_back(row);
  }
}

// NXPERIODMAP.CSV gives each period the group NXCOUNTS.CSV does.
void check_period_groups(const PeriodCounts& counts) {
  for (const PeriodEntry& entry : counts.periods.periods)
    for (const CountStratum& stratum : counts.strata)
      if (stratum.period == entry.name && (stratum.group < 0 ? !!entry.group : stratum.group + 1 != entry.group))
        file_error(std::string(k_period_map_file_name) + ": line " + std::to_string(entry.line) + ": period \"" +
                   entry.name + "\" has group " + (entry.group ? std::to_string(*entry.group) : std::string("empty")) +
                   " here and " + (stratum.group < 0 ? std::string("empty") : std::to_string(stratum.group + 1)) +
                   " in " + k_counts_file_name);
}

// Sorts the rows for the link pass's walk and checks that no link has two
// counts of one period and class.
void finish(PeriodCounts& counts) {
  std::sort(counts.rows.begin(), counts.rows.end(), [](const PeriodCount& x, const PeriodCount& y) {
    return x.key() != y.key() ? x.key() < y.key() : x.row < y.row;
  });
  // Within the rows of one link, those of one period and class.
  for (std::size_t first = 0; first < counts.rows.size();) {
    std::size_t end = first + 1;
    while (end < counts.rows.size() && counts.rows[end].key() == counts.rows[first].key()) ++end;
    for (std::size_t i = first; i < end; ++i)
      for (std::size_t j = i + 1; j < end; ++j)
        if (counts.rows[i].stratum == counts.rows[j].stratum) {
          const PeriodCount& row = counts.rows[i];
          const CountStratum& stratum = counts.strata[static_cast<std::size_t>(row.stratum)];
          file_error(std::string(k_counts_file_name) + ": rows " + std::to_string(row.row + 1) + " and " +
                     std::to_string(counts.rows[j].row + 1) + " both count link " + std::to_string(row.a_node) + "-" +
                     std::to_string(row.b_node) + " in period \"" + stratum.period + "\", class \"" +
                     stratum.vehicle_class + "\"");
        }
    first = end;
  }
  // A station's count is written on each of its rows: one count.
  std::unordered_map<std::uint64_t, const PeriodCount*> station_counts;
  for (const PeriodCount& row : counts.rows) {
    if (row.station < 0) continue;
    const std::uint64_t key =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(row.station)) << 32 | static_cast<std::uint32_t>(row.stratum);
    const auto [it, added] = station_counts.emplace(key, &row);
    if (added || it->second->count == row.count) continue;
    const PeriodCount& other = *it->second;
    const CountStratum& stratum = counts.strata[static_cast<std::size_t>(row.stratum)];
    file_error(std::string(k_counts_file_name) + ": rows " + std::to_string(std::min(row.row, other.row) + 1) + " and " +
               std::to_string(std::max(row.row, other.row) + 1) + " of station \"" +
               counts.stations[static_cast<std::size_t>(row.station)] + "\", period \"" + stratum.period +
               "\", class \"" + stratum.vehicle_class + "\" give different counts");
  }
}

}  // namespace

std::optional<double> PeriodCounts::hours_of(std::string_view period) const {
  const PeriodEntry* entry = periods.find(period);
  return entry != nullptr ? entry->hours : std::nullopt;
}

PeriodCounts parse_period_counts(std::string_view counts_text, std::string_view period_map, int groups, int values) {
  PeriodCounts counts;
  {
    CsvRecordReader records(counts_text, period_csv_options());
    read_counts(records, groups, values, counts);
  }
  if (!period_map.empty()) counts.periods = parse_period_map(period_map, k_period_map_file_name, groups);
  check_period_groups(counts);
  finish(counts);
  return counts;
}

PeriodCounts read_period_counts(const std::filesystem::path& dir, int groups, int values) {
  if (!input_present(dir / k_counts_file_name, k_counts_file_name)) return {};
  return read_period_counts(dir, groups, values, read_period_map(dir, groups));
}

PeriodCounts read_period_counts(const std::filesystem::path& dir, int groups, int values, PeriodMap periods) {
  PeriodCounts counts;
  if (!input_present(dir / k_counts_file_name, k_counts_file_name)) return counts;
  std::uint64_t size_bytes = 0;
  {
    CsvRecordReader records(open_input(dir / k_counts_file_name, k_counts_file_name, size_bytes),
                            period_csv_options());
    read_counts(records, groups, values, counts);
  }
  counts.periods = std::move(periods);
  check_period_groups(counts);
  finish(counts);
  return counts;
}

}  // namespace norax
