#include "input/period_counts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include "base/huge_pages.h"
#include "base/number_fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/shortest_text.h"
#include "base/utf8_text.h"
#include "input/csv_rows.h"
#include "input/network_format.h"

namespace norax {
namespace {

// A whole number of a cell from `lowest` to `highest`; none for an empty cell.
std::optional<std::int64_t> whole(const CsvRows& table, std::size_t column, std::string_view what,
                                  std::int64_t lowest, std::int64_t highest) {
  const std::string_view cell = table.cell(column);
  if (cell.empty()) return std::nullopt;
  std::int64_t value = 0;
  if (!parse_whole_number(cell, value) || value < lowest || value > highest)
    table.fail(std::string(what) + " \"" + std::string(cell) + "\" is not a whole number from " +
               std::to_string(lowest) + " to " + std::to_string(highest));
  return value;
}

// A cell that reads the same as UTF-8 text: printable ASCII only.
bool plain_text(std::string_view cell) {
  for (const char c : cell)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

std::string clean_text(std::string_view cell) {
  std::string text;
  append_clean_utf8(text, cell);
  return text;
}

// What the rows of the file say of each period and class: the group and value
// column they map to, the same on every row.
struct NameMap {
  std::map<std::string, std::int16_t, std::less<>> of;
  void check(const CsvRows& table, std::string_view kind, const std::string& name, std::int16_t index,
             std::string_view column) {
    const auto [it, added] = of.emplace(name, index);
    if (added || it->second == index) return;
    auto shown = [](std::int16_t i) { return i < 0 ? std::string("empty") : std::to_string(i + 1); };
    table.fail(std::string(kind) + " \"" + name + "\" has " + std::string(column) + " " + shown(index) +
               " here and " + shown(it->second) + " on an earlier row");
  }
};

// Station ids by their text, looked up by a cell without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// The periods and classes of the rows. A file names a few, on row after row:
// the cells as written that were met last are looked at first, and only a
// pair not met before is made UTF-8 and checked against the names.
class StrataOfRows {
 public:
  explicit StrataOfRows(PeriodCounts& counts) : m_counts(counts) {}

  std::int32_t of(const CsvRows& table, std::string_view period_cell, std::string_view class_cell,
                  std::int16_t group, std::int16_t value) {
    for (const Seen& seen : m_seen)
      if (seen.period == period_cell && seen.vehicle_class == class_cell) {
        const CountStratum& stratum = m_counts.strata[static_cast<std::size_t>(seen.stratum)];
        // Every row so far of the period has had the stratum's group, and of
        // the class its value column.
        if (group != stratum.group) m_period_groups.check(table, "period", stratum.period, group, "group");
        if (value != stratum.value) m_class_values.check(table, "class", stratum.vehicle_class, value, "value");
        return seen.stratum;
      }
    std::string period = clean_text(period_cell), vehicle_class = clean_text(class_cell);
    m_period_groups.check(table, "period", period, group, "group");
    m_class_values.check(table, "class", vehicle_class, value, "value");
    const auto [it, added] =
        m_strata.emplace(std::pair{period, vehicle_class}, static_cast<std::int32_t>(m_counts.strata.size()));
    if (added) m_counts.strata.push_back({std::move(period), std::move(vehicle_class), group, value});
    if (m_seen.size() < k_seen)
      m_seen.push_back({std::string(period_cell), std::string(class_cell), it->second});
    return it->second;
  }

 private:
  static constexpr std::size_t k_seen = 64;
  struct Seen {
    std::string period, vehicle_class;  // as the cells hold them
    std::int32_t stratum;
  };
  PeriodCounts& m_counts;
  std::vector<Seen> m_seen;
  NameMap m_period_groups, m_class_values;
  std::map<std::pair<std::string, std::string>, std::int32_t> m_strata;
};

void read_counts(CsvRows& table, int groups, int values, PeriodCounts& counts) {
  table.name_rows();
  const std::size_t a_column = *table.column("a", true), b_column = *table.column("b", true);
  const std::size_t period_column = *table.column("period", true), class_column = *table.column("class", true);
  const std::size_t group_column = *table.column("group", true), value_column = *table.column("value", true);
  const std::size_t count_column = *table.column("count", true);
  const std::optional<std::size_t> station_column = table.column("station", false);
  StrataOfRows strata(counts);
  std::unordered_map<std::string, std::int32_t, TextHash, std::equal_to<>> stations;
  while (table.next()) {
    if (counts.rows.size() >= UINT32_MAX) table.fail("more rows than a run takes");
    PeriodCount row;
    row.row = static_cast<std::uint32_t>(counts.rows.size());
    row.a_node = table.node(a_column, "a");
    row.b_node = table.node(b_column, "b");
    const auto group = whole(table, group_column, "group", 1, groups);
    const auto value = whole(table, value_column, "value", 1, values);
    row.group = static_cast<std::int16_t>(group ? *group - 1 : -1);
    row.value = static_cast<std::int16_t>(value ? *value - 1 : -1);
    const std::optional<double> count = table.number(count_column, "count");
    if (!count) table.fail("count is empty");
    if (*count < 0.0) table.fail("count " + shortest_text(*count) + " is below 0");
    row.count = *count;
    row.stratum = strata.of(table, table.cell(period_column), table.cell(class_column), row.group, row.value);
    const std::string_view station = station_column ? table.cell(*station_column) : std::string_view();
    if (!station.empty()) {
      auto it = plain_text(station) ? stations.find(station) : stations.find(clean_text(station));
      if (it == stations.end()) {
        it = stations.emplace(clean_text(station), static_cast<std::int32_t>(counts.stations.size())).first;
        counts.stations.push_back(it->first);
      }
      row.station = it->second;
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

// Sorts the rows, read in the file's order, by A and B, the rows of one link
// in the file's order: the links' keys beside the rows' indices sorted a byte
// of the key at a time from the lowest (each pass keeping the order it is
// given, a pass left out where every key has the same byte), and the rows
// moved once.
void sort_rows(std::vector<PeriodCount>& rows) {
  std::vector<std::uint64_t> keys(rows.size()), other(rows.size());
  // A and B (1..65535) in the high 32 bits, the row's index in the low.
  for (std::size_t i = 0; i < rows.size(); ++i)
    keys[i] = (static_cast<std::uint64_t>(rows[i].a_node) << 16 | static_cast<std::uint64_t>(rows[i].b_node)) << 32 | i;
  for (int shift = 32; shift < 64; shift += 8) {
    std::array<std::size_t, 257> starts{};
    for (const std::uint64_t key : keys) ++starts[(key >> shift & 0xFF) + 1];
    if (std::find(starts.begin() + 1, starts.end(), keys.size()) != starts.end()) continue;
    for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
    for (const std::uint64_t key : keys) other[starts[key >> shift & 0xFF]++] = key;
    keys.swap(other);
  }
  std::vector<PeriodCount> sorted;
  reserve_huge(sorted, rows.size());
  for (const std::uint64_t key : keys) sorted.push_back(rows[static_cast<std::uint32_t>(key)]);
  rows = std::move(sorted);
}

// Sorts the rows for the link pass's walk and checks that no link has two
// counts of one period and class.
void finish(PeriodCounts& counts) {
  sort_rows(counts.rows);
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
    CsvRows table(counts_text, k_counts_file_name);
    read_counts(table, groups, values, counts);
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
  {
    CsvRows table(dir / k_counts_file_name, k_counts_file_name);
    read_counts(table, groups, values, counts);
  }
  counts.periods = std::move(periods);
  check_period_groups(counts);
  finish(counts);
  return counts;
}

}  // namespace norax
