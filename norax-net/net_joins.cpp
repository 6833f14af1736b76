/*
 * Joins the rows of CSV tables, counts above all, to the links of a network by link_id, by node
 * pair or by both. match_rows finds one link for each row and hands it to a callback. join_rows
 * takes one row per link, and read_counts builds JoinedCounts from a single count column or from
 * period and class columns. In read_counts, check_mapped must pass before any row is matched,
 * because the callback reads the period and class maps without testing them. settle_stations then
 * shares station counts and fills blanks, and write_period_files writes the counts and period-map
 * side files from the result and the join options.
 */
#include "net_joins.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <tuple>

#include "base/csv_text.h"

#include "net_nodes.h"

namespace norax::tools {

namespace {

// Rows of the table's time_period to join: all of them when the table has one
// period or none, else those of join.period.
std::string period_kept(const CsvTable& table, const NamedCells& named, const JoinOptions& join) {
  // Without a time_period column every row is kept. An empty result means no rows are filtered by
  // period.
  if (!named.has("time_period")) return "";
  std::vector<std::string> periods;
  for (const CsvTable::Row& row : table.rows) {
    std::string period = named.get(row, "time_period");
    // Periods are kept in the order they first appear, and a blank cell counts as one period.
    if (std::find(periods.begin(), periods.end(), period) == periods.end()) periods.push_back(period);
  }
  std::string listed;
  for (const std::string& period : periods) listed += (listed.empty() ? "" : ", ") + (period.empty() ? "(blank)" : period);
  // A period named with --period must be in the table; otherwise the error lists the periods that
  // are.
  if (!join.period.empty()) {
    if (std::find(periods.begin(), periods.end(), join.period) == periods.end())
      throw Failure{table.path + ": no row of time_period " + join.period + " (--period); the periods are " + listed};
    return join.period;
  }
  // A table with several periods and no --period is an error rather than a mix of counts from
  // different periods.
  if (periods.size() > 1)
    throw Failure{table.path + ": rows of " + std::to_string(periods.size()) + " time periods (" + listed +
                  "): --period NAME joins those of one"};
  return "";
}

}  // namespace

// Returns false for an option that is neither a join option nor a period option, so the caller can
// try other option sets. A bad value is an error.
bool apply_join_option(const std::string& option, const std::string& value, JoinOptions& join) {
  if (option == "--join") {
    if (value == "auto")
      join.key = JoinOptions::Key::automatic;
    else if (value == "link_id")
      join.key = JoinOptions::Key::link_id;
    else if (value == "nodes")
      join.key = JoinOptions::Key::nodes;
    else
      throw Failure{"--join: \"" + value + "\": auto, link_id or nodes expected"};
  } else if (option == "--unmatched") {
    if (value != "error" && value != "warn") throw Failure{"--unmatched: \"" + value + "\": error or warn expected"};
    join.warn_unmatched = value == "warn";
  } else if (option == "--period") {
    if (value.empty()) throw Failure{"--period: a time_period is missing"};
    join.period = value;
  } else if (option == "--count-columns") {
    // Each --count-columns replaces the earlier list. Blank names are skipped, and a name repeated
    // in any case is an error, so "AM, ,am" fails on am.
    join.count_columns.clear();
    for (const std::string& name : split_csv(value)) {
      if (name.empty()) continue;
      for (const std::string& earlier : join.count_columns)
        if (NamedCells::lower_case(earlier) == NamedCells::lower_case(name))
          throw Failure{"--count-columns: " + name + " is given twice"};
      join.count_columns.push_back(name);
    }
    if (join.count_columns.empty()) throw Failure{"--count-columns: no column given"};
  } else if (option == "--station-column") {
    if (value.empty()) throw Failure{"--station-column: a column name is missing"};
    join.station_column = value;
  } else if (!apply_period_option(option, value, join.map)) {
    return false;
  }
  return true;
}

void check_join_options(const JoinOptions& join, int groups, int values) {
  // --period chooses the rows of one period, while --periods and --count-columns spread several
  // periods over groups, so only one of the two ways may be given.
  if (!join.period.empty() && (!join.map.periods.empty() || !join.count_columns.empty()))
    throw Failure{"--period " + join.period + ": picks the rows of one time_period, while " +
                  (join.count_columns.empty() ? "--periods maps" : "--count-columns names") +
                  " periods of their own: give one"};
  check_period_map(join.map, groups, values);
}

std::string station_column(const NamedCells& named, const JoinOptions& join) {
  // A --station-column that the table lacks falls back to station, then measurement_id. An empty
  // result means rows have no station.
  if (!join.station_column.empty() && named.has(join.station_column)) return join.station_column;
  for (const char* name : {"station", "measurement_id"})
    if (named.has(name)) return name;
  return "";
}

PeriodColumns period_columns(const NamedCells& named, const JoinOptions& join) {
  PeriodColumns columns;
  // A period column is preferred. time_period is used as the period column only when a period map
  // is given; otherwise period_kept uses it to pick rows.
  if (named.has("period"))
    columns.period = "period";
  else if (named.has("time_period") && !join.map.periods.empty())
    columns.period = "time_period";
  if (named.has("class")) columns.vehicle_class = "class";
  return columns;
}

// Reads each distinct period or class of the link rows once. If one has no group or value column,
// the error names the first row where it appears and lists all the distinct names found.
void check_mapped(const CsvTable& table, const NamedCells& named, const PeriodColumns& columns, const PeriodMap& map) {
  const bool typed = named.has("measurement_type");
  auto check = [&](const std::string& column, bool periods) {
    if (column.empty()) return;
    std::vector<std::string> names;
    const CsvTable::Row* first_unmapped = nullptr;
    for (const CsvTable::Row& row : table.rows) {
      // Rows of another measurement_type are skipped here, as match_rows skips them.
      if (typed && NamedCells::lower_case(named.get(row, "measurement_type")) != "link") continue;
      std::string name = named.get(row, column);
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      names.push_back(name);
      bool mapped = periods ? map.group_of(name).has_value() : map.value_of(name).has_value();
      if (!mapped && first_unmapped == nullptr) first_unmapped = &row;
    }
    if (first_unmapped == nullptr) return;
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + (name.empty() ? "(blank)" : name);
    std::string name = named.get(*first_unmapped, column);
    throw Failure{table.where(*first_unmapped, named.spelled(column)) + ": " + (periods ? "period " : "class ") +
                  (name.empty() ? "(blank)" : "\"" + name + "\"") +
                  (periods ? " maps to no group of the network; the table's periods are "
                           : " maps to no value column of the network; the table's classes are ") +
                  listed +
                  (periods ? " (--periods NAME:G,... maps periods to groups" : " (--classes NAME:V,... maps classes to value columns") +
                  ", --total NAME names the total)"};
  };
  check(columns.period, true);
  check(columns.vehicle_class, false);
}

// Checks the key columns and options first, then matches row by row. Each matched row is passed to
// `matched` with the index of its link, in table order. Rows of other measurement types, of
// another period or matching nothing under --unmatched warn are counted and noted, never passed
// on.
void match_rows(const CsvTable& table, const NamedCells& named, const std::vector<LinkKey>& links,
                const std::string& what, const JoinOptions& join, bool one_period,
                const std::function<void(const CsvTable::Row&, std::size_t)>& matched) {
  using Key = JoinOptions::Key;
  const bool id_column = named.has("link_id");
  const bool node_columns = named.has("from_node_id") && named.has("to_node_id");
  if (!id_column && !node_columns)
    throw Failure{table.path + ": row 1: no column link_id, nor from_node_id and to_node_id, to find the links by"};
  if (join.key == Key::link_id && !id_column) throw Failure{table.path + ": row 1: no column link_id (--join link_id)"};
  if (join.key == Key::nodes && !node_columns)
    throw Failure{table.path + ": row 1: no columns from_node_id and to_node_id (--join nodes)"};
  // When the period column carries several periods, one_period is false and every period is kept.
  const std::string period = one_period ? period_kept(table, named, join) : "";
  const bool typed = named.has("measurement_type");

  // Multimaps keep every link under a key, so a key shared by two links can be found and reported.
  // Links without a link_id are only in the node-pair index.
  std::multimap<std::string, std::size_t> with_id;
  std::multimap<std::pair<std::string, std::string>, std::size_t> with_nodes;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (!links[i].link_id.empty()) with_id.emplace(links[i].link_id, i);
    with_nodes.emplace(std::make_pair(links[i].from, links[i].to), i);
  }
  auto by_id = [&](const std::string& id) {
    std::vector<std::size_t> found;
    auto [first, last] = with_id.equal_range(id);
    for (auto it = first; it != last; ++it) found.push_back(it->second);
    return found;
  };
  auto by_nodes = [&](const std::string& from, const std::string& to) {
    std::vector<std::size_t> found;
    auto [first, last] = with_nodes.equal_range({from, to});
    for (auto it = first; it != last; ++it) found.push_back(it->second);
    return found;
  };
  auto link_of = [&](const std::vector<std::size_t>& found) {
    return found.empty() ? std::string("no link") : "the link of " + links[found.front()].where;
  };

  long other_types = 0, unmatched = 0;
  std::string unmatched_named;
  for (const CsvTable::Row& row : table.rows) {
    if (typed && NamedCells::lower_case(named.get(row, "measurement_type")) != "link") {
      ++other_types;
      continue;
    }
    if (!period.empty() && named.get(row, "time_period") != period) continue;
    const std::string id = id_column ? named.get(row, "link_id") : "";
    const std::string from = node_columns ? node_key(named.get(row, "from_node_id")) : "";
    const std::string to = node_columns ? node_key(named.get(row, "to_node_id")) : "";
    // With --join auto, each key is used when its cells are given. Forcing one key makes a row
    // without it an error.
    const bool use_id = join.key != Key::nodes && !id.empty();
    const bool use_nodes = join.key != Key::link_id && !from.empty() && !to.empty();
    if (join.key == Key::link_id && !use_id) throw Failure{table.where(row) + ": no link_id (--join link_id)"};
    if (join.key == Key::nodes && !use_nodes)
      throw Failure{table.where(row) + ": no from_node_id and to_node_id (--join nodes)"};
    if (!use_id && !use_nodes)
      throw Failure{table.where(row) + ": no link_id and no from_node_id and to_node_id to find the link by"};
    const std::string pair = from + "-" + to;
    std::vector<std::size_t> found;
    std::string key;
    // With both keys, only a link named by both matches. If each key names some link but never the
    // same one, the row is an error. If neither names a link, the row counts as unmatched.
    if (use_id && use_nodes) {
      std::vector<std::size_t> of_id = by_id(id), of_nodes = by_nodes(from, to);
      for (std::size_t i : of_nodes)
        if (std::find(of_id.begin(), of_id.end(), i) != of_id.end()) found.push_back(i);
      if (found.empty() && (!of_id.empty() || !of_nodes.empty()))
        throw Failure{table.where(row) + ": link_id " + id + " names " + link_of(of_id) + " and the node pair " +
                      pair + " names " + link_of(of_nodes) + " (--join link_id or --join nodes joins by one key)"};
      key = "link_id " + id + " with the node pair " + pair;
    } else if (use_id) {
      key = "link_id " + id;
      found = by_id(id);
      // An undirected link shows up twice under its one link_id, so a count by id alone could not
      // tell its directions apart.
      if (found.size() == 2 && links[found[0]].undirected)
        throw Failure{table.where(row) + ": link_id " + id + " is undirected (" + links[found[0]].where +
                      "); give its " + what + " by from_node_id and to_node_id, one row per direction"};
    } else {
      key = "link " + pair;
      found = by_nodes(from, to);
    }
    if (found.empty()) {
      if (!join.warn_unmatched)
        throw Failure{table.where(row) + ": " + key + " matches no link of the network (--unmatched warn passes such "
                      "rows over)"};
      // Only the first three unmatched rows are named in the note, and the note adds ", ..." when
      // there are more.
      if (unmatched++ < 3)
        unmatched_named += (unmatched_named.empty() ? "" : ", ") + ("row " + std::to_string(row.number)) + " (" + key + ")";
      continue;
    }
    if (found.size() > 1)
      throw Failure{table.where(row) + ": " + key + " matches more than one link (" + links[found[0]].where + " and " +
                    links[found[1]].where + ")" + (use_id ? "" : "; give the link_id")};
    matched(row, found[0]);
  }
  if (other_types != 0)
    NoteLine() << table.path << ": " << rows_text(other_types)
              << " of a measurement_type other than link passed over\n";
  if (unmatched != 0)
    NoteLine() << table.path << ": " << rows_text(unmatched) << " matching no link passed over: "
              << unmatched_named << (unmatched > 3 ? ", ..." : "") << "\n";
}

// Returns one row pointer per link, null for a link no row matched. Two rows for one link are an
// error naming both rows.
std::vector<const CsvTable::Row*> join_rows(const CsvTable& table, const NamedCells& named,
                                            const std::vector<LinkKey>& links, const std::string& what,
                                            const JoinOptions& join) {
  std::vector<const CsvTable::Row*> joined(links.size(), nullptr);
  match_rows(table, named, links, what, join, true, [&](const CsvTable::Row& row, std::size_t entry) {
    const CsvTable::Row*& slot = joined[entry];
    if (slot != nullptr)
      throw Failure{table.path + ": rows " + std::to_string(slot->number) + " and " + std::to_string(row.number) +
                    " give the link of " + links[entry].where + " two " + what + "s"};
    slot = &row;
  });
  return joined;
}

// Rounds to the nearest whole number, halves away from zero, so 12.5 gives 13. Each value that
// changes is counted, and the first one's place is kept for report().
double RoundingNote::round(double value, const std::string& where) {
  double rounded = std::round(value);
  if (rounded != value && m_count++ == 0) m_first = where;
  return rounded;
}

void RoundingNote::report() const {
  if (m_count != 0)
    NoteLine() << m_path << ": " << m_count << (m_count == 1 ? " fractional value of " : " fractional values of ") << m_column
              << " rounded to whole vehicles, the first at " << m_first << "\n";
}

namespace {

// The names of `counts` of one kind, in order of first use.
std::vector<std::string> names_of(const std::vector<PeriodCount>& counts, std::string PeriodCount::*name) {
  std::vector<std::string> names;
  for (const PeriodCount& count : counts)
    if (!(count.*name).empty() && std::find(names.begin(), names.end(), count.*name) == names.end())
      names.push_back(count.*name);
  return names;
}

// Stations: the rows of one station, period and class are one count, which
// a blank row takes, and a station over several entries is noted. Rows of
// one station that disagree on the count are returned as an error, which
// stands where NXCOUNTS.CSV is written.
std::optional<Failure> settle_stations(const std::string& path, JoinedCounts& joined, std::vector<PeriodCount>& blanks,
                                       long& blank_counts) {
  using StationKey = std::tuple<std::string, std::string, std::string>;
  // The first count given for each station, period and class.
  std::map<StationKey, const PeriodCount*> given;
  std::map<StationKey, std::set<std::size_t>> entries;
  std::optional<Failure> disagreeing;
  // Keys whose rows give two different counts. Such a station never counts as covering several
  // links.
  std::set<StationKey> at_odds;  // not one count
  for (const PeriodCount& count : joined.counts) {
    if (count.station.empty()) continue;
    StationKey key{count.station, count.period, count.vehicle_class};
    auto [it, first] = given.emplace(key, &count);
    if (!first && it->second->count != count.count) at_odds.insert(key);
    if (!first && it->second->count != count.count && !disagreeing)
      disagreeing = Failure{path + ": rows " + std::to_string(it->second->row) + " and " + std::to_string(count.row) +
                            ": station " + count.station + " has two counts" +
                            of_period_and_class(count.period, count.vehicle_class) + " (" +
                            csv_number(it->second->count) + " and " + csv_number(count.count) +
                            "); the links under one station share its count (a direction column tells a station's "
                            "directions apart)"};
    entries[key].insert(count.entry);
  }
  std::vector<PeriodCount> filled;
  // A blank count takes the count of a non-blank row of the same station, period and class. A
  // blank with no such row is counted as passed over.
  for (PeriodCount& blank : blanks) {
    StationKey key{blank.station, blank.period, blank.vehicle_class};
    auto it = given.find(key);
    if (it == given.end()) {
      ++blank_counts;
      continue;
    }
    blank.count = it->second->count;
    entries[key].insert(blank.entry);
    filled.push_back(blank);
  }
  joined.counts.insert(joined.counts.end(), filled.begin(), filled.end());
  for (const auto& [key, under] : entries)
    joined.station_over_links = joined.station_over_links || (under.size() > 1 && !at_odds.count(key));
  return disagreeing;
}

// The station of a row: the station column's id, with the direction column's
// cell after a blank where the table has one ("S12 NB").
std::string station_of(const NamedCells& named, const CsvTable::Row& row, const std::string& station) {
  // No station column gives an empty station, and with it no sharing of counts between rows.
  if (station.empty()) return "";
  std::string id = named.get(row, station);
  std::string direction = named.get(row, "direction");
  return id.empty() || direction.empty() ? id : id + " " + direction;
}

}  // namespace

// The phrase starts with a blank, for example " of period AM and class car", or " of class car"
// when the period is blank, or "" when both are blank.
std::string of_period_and_class(const std::string& period, const std::string& vehicle_class) {
  std::string text;
  if (!period.empty()) text += " of period " + period;
  if (!vehicle_class.empty()) text += (text.empty() ? " of class " : " and class ") + vehicle_class;
  return text;
}

// Keeps each total that is one of the periods, or that is not one of the classes. A total that
// appears only as a class is left out.
std::vector<std::string> JoinedCounts::total_periods(const PeriodMap& map) const {
  std::vector<std::string> names;
  for (const std::string& total : map.totals) {
    bool period = std::find(periods.begin(), periods.end(), total) != periods.end();
    bool vehicle_class = std::find(classes.begin(), classes.end(), total) != classes.end();
    if (period || !vehicle_class) names.push_back(total);
  }
  return names;
}

// Reads a count table in one of two forms. With a single count column and no period or class
// columns, each link gets at most one count, which also becomes its total. Otherwise the rows are
// read per period and class, or per --count-columns column. Only the counts with no group and no
// value become link totals.
JoinedCounts read_counts(const std::string& path, const std::vector<LinkKey>& links, const JoinOptions& join) {
  CsvTable table(path, "column names");
  NamedCells named(table);
  const bool wide = !join.count_columns.empty();
  std::vector<std::string> columns;  // the count columns
  // Only one of count, obs_volume and volume may be present, and none of them alongside
  // --count-columns.
  for (const char* name : {"count", "obs_volume", "volume"})
    if (named.has(name)) {
      if (wide)
        throw Failure{path + ": row 1: column " + named.spelled(name) +
                      " and --count-columns both give counts; keep one"};
      if (!columns.empty())
        throw Failure{path + ": row 1: both " + named.spelled(columns.front()) + " and " + named.spelled(name) +
                      " give the count; keep one"};
      columns.push_back(name);
    }
  for (const std::string& name : join.count_columns) {
    if (!named.has(name)) throw Failure{path + ": row 1: no column " + name + " (--count-columns)"};
    columns.push_back(name);
  }
  if (columns.empty()) throw Failure{path + ": row 1: no column count (nor obs_volume or volume)"};
  const PeriodColumns kinds = period_columns(named, join);
  if (wide && !kinds.period.empty())
    throw Failure{path + ": row 1: column " + named.spelled(kinds.period) +
                  " and --count-columns both give the periods; keep one"};
  if (!join.period.empty() && !kinds.period.empty())
    throw Failure{path + ": row 1: --period picks rows by time_period, and the table has a column " +
                  named.spelled(kinds.period) + ": --periods NAME:G,... maps its periods"};
  const std::string station = station_column(named, join);

  JoinedCounts joined;
  joined.totals.resize(links.size());
  // Counts are kept per period when the columns name periods or the rows carry a period or class
  // column.
  joined.by_period = wide || !kinds.period.empty() || !kinds.vehicle_class.empty();
  RoundingNote rounding(path, named.spelled(columns.front()));
  long counted = 0, blank_counts = 0;
  std::vector<PeriodCount> blanks;  // blank counts of rows with a station
  if (!joined.by_period) {
    // One count per entry, as the link field holds it.
    const std::string& column = columns.front();
    std::vector<const CsvTable::Row*> rows = join_rows(table, named, links, "count", join);
    for (std::size_t i = 0; i < links.size(); ++i) {
      if (rows[i] == nullptr) continue;
      std::string where = table.where(*rows[i], named.spelled(column));
      std::string text = named.get(*rows[i], column);
      // A blank cell reads as 0. It becomes a zero total, and it joins the blanks only when the
      // row has a station.
      double count = number(text, where);
      if (count < 0) throw Failure{where + ": the count " + text + " of the link of " + links[i].where + " is negative"};
      PeriodCount period_count{i, "", "", 0, 0, count, station_of(named, *rows[i], station),
                               rows[i]->number};
      if (!text.empty())
        joined.counts.push_back(period_count);
      else if (!period_count.station.empty())
        blanks.push_back(period_count);
      count = rounding.round(count, where);
      joined.totals[i] = JoinedCount{count, text, where};
      // Links whose count rounds to 0 are left out of the "got a count" number.
      counted += count != 0;
    }
  } else {
    // Every period and class must be mapped before any row is matched. This check is why the
    // callback below can read group_of and value_of without testing them.
    check_mapped(table, named, kinds, join.map);
    if (wide) {
      for (const std::string& name : join.count_columns)
        if (!join.map.group_of(named.spelled(name)))
          throw Failure{path + ": row 1, column " + named.spelled(name) + ": period \"" + named.spelled(name) +
                        "\" maps to no group of the network (--periods NAME:G,... maps periods to groups, --total "
                        "NAME names the total)"};
    }
    std::map<std::tuple<std::size_t, std::string, std::string>, int> seen;  // entry, period, class -> row
    // Without a period column, the rows are restricted to one time_period, as join_rows does.
    match_rows(table, named, links, "count", join, kinds.period.empty(),
               [&](const CsvTable::Row& row, std::size_t entry) {
                 const std::string vehicle_class = kinds.vehicle_class.empty() ? "" : named.get(row, kinds.vehicle_class);
                 const int value = kinds.vehicle_class.empty() ? 0 : *join.map.value_of(vehicle_class);
                 for (std::size_t c = 0; c < columns.size(); ++c) {
                   const std::string spelled = named.spelled(columns[c]);
                   const std::string period = wide ? spelled : kinds.period.empty() ? "" : named.get(row, kinds.period);
                   const int group = wide || !kinds.period.empty() ? *join.map.group_of(period) : 0;
                   // A second row for the same link, period and class is an error. In a wide table
                   // each column is its own period.
                   auto [it, first] = seen.emplace(std::make_tuple(entry, period, vehicle_class), row.number);
                   if (!first)
                     throw Failure{path + ": rows " + std::to_string(it->second) + " and " + std::to_string(row.number) +
                                   " give the link of " + links[entry].where + " two counts" +
                                   of_period_and_class(period, vehicle_class)};
                   const std::string where = table.where(row, spelled);
                   const std::string text = named.get(row, columns[c]);
                   PeriodCount period_count{entry, period, vehicle_class, group, value, 0,
                                            station_of(named, row, station), row.number, static_cast<int>(c)};
                   // A blank cell with a station waits for settle_stations to fill it; one without
                   // a station is counted as passed over.
                   if (text.empty()) {
                     if (period_count.station.empty())
                       ++blank_counts;
                     else
                       blanks.push_back(period_count);
                     continue;
                   }
                   double count = number(text, where);
                   if (count < 0)
                     throw Failure{where + ": the count " + text + " of the link of " + links[entry].where +
                                   " is negative"};
                   period_count.count = count;
                   joined.counts.push_back(period_count);
                   // Only a count of group 0 and value 0, with no period and no class, is the
                   // link's total.
                   if (group == 0 && value == 0) {
                     double rounded = rounding.round(count, where);
                     joined.totals[entry] = JoinedCount{rounded, text, where};
                     counted += rounded != 0;
                   }
                 }
               });
  }
  std::optional<Failure> disagreeing = settle_stations(path, joined, blanks, blank_counts);
  // Disagreeing station counts are an error only when the counts file is to be written.
  if (disagreeing && joined.counts_file(join)) throw *disagreeing;
  // The file's order: the table's rows, and a wide row's counts in column order.
  std::stable_sort(joined.counts.begin(), joined.counts.end(),
                   [](const PeriodCount& x, const PeriodCount& y) {
                     return std::tie(x.row, x.column) < std::tie(y.row, y.column);
                   });
  joined.periods = names_of(joined.counts, &PeriodCount::period);
  joined.classes = names_of(joined.counts, &PeriodCount::vehicle_class);
  rounding.report();
  NoteLine() << path << ": " << counted << " of " << links.size() << " links got a count\n";
  if (joined.by_period) {
    std::set<std::size_t> entries;
    for (const PeriodCount& count : joined.counts) entries.insert(count.entry);
    auto listed = [](const std::vector<std::string>& names) {
      std::string text;
      for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
      return text;
    };
    NoteLine() << path << ": " << joined.counts.size()
              << (joined.counts.size() == 1 ? " count" : " counts")
              << (joined.periods.empty() ? "" : " of periods " + listed(joined.periods))
              << (joined.classes.empty() ? "" : (joined.periods.empty() ? " of classes " : " and classes ") +
                                                    listed(joined.classes))
              << " on " << entries.size() << (entries.size() == 1 ? " link" : " links") << "\n";
  }
  if (blank_counts != 0)
    NoteLine() << path << ": " << blank_counts << (blank_counts == 1 ? " blank count" : " blank counts")
              << " passed over\n";
  return joined;
}

// With no counts, total_periods of an empty JoinedCounts has no classes, so every --total name is
// kept. The period map file is written when there are periods to map or totals to name.
void write_period_files(NetworkOutputs& outputs, const JoinedCounts* counts, const JoinOptions& join,
                        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& nodes) {
  if (counts != nullptr && counts->counts_file(join))
    outputs.side_file(k_counts_file_name, counts_csv_text(counts->counts, nodes));
  std::vector<std::string> total_periods =
      counts != nullptr ? counts->total_periods(join.map) : JoinedCounts{}.total_periods(join.map);
  const bool period_file = !join.map.periods.empty() || !total_periods.empty();
  if (period_file) outputs.side_file(k_period_map_file_name, period_map_csv_text(join.map, total_periods));
}

}  // namespace norax::tools
