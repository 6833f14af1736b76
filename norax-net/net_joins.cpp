#include "net_joins.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

#include "net_nodes.h"

namespace norax::tools {

namespace {

// Rows of the table's time_period to join: all of them when the table has one
// period or none, else those of join.period.
std::string period_kept(const CsvTable& table, const NamedCells& named, const JoinOptions& join) {
  if (!named.has("time_period")) return "";
  std::vector<std::string> periods;
  for (const CsvTable::Row& row : table.rows) {
    std::string period = named.get(row, "time_period");
    if (std::find(periods.begin(), periods.end(), period) == periods.end()) periods.push_back(period);
  }
  std::string listed;
  for (const std::string& period : periods) listed += (listed.empty() ? "" : ", ") + (period.empty() ? "(blank)" : period);
  if (!join.period.empty()) {
    if (std::find(periods.begin(), periods.end(), join.period) == periods.end())
      throw Failure{table.path + ": no row of time_period " + join.period + " (--period); the periods are " + listed};
    return join.period;
  }
  if (periods.size() > 1)
    throw Failure{table.path + ": rows of " + std::to_string(periods.size()) + " time periods (" + listed +
                  "): --period NAME joins those of one"};
  return "";
}

}  // namespace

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
  } else {
    return false;
  }
  return true;
}

std::vector<const CsvTable::Row*> join_rows(const CsvTable& table, const NamedCells& named,
                                            const std::vector<LinkKey>& links, const std::string& what,
                                            const JoinOptions& join) {
  using Key = JoinOptions::Key;
  const bool id_column = named.has("link_id");
  const bool node_columns = named.has("from_node_id") && named.has("to_node_id");
  if (!id_column && !node_columns)
    throw Failure{table.path + ": row 1: no column link_id, nor from_node_id and to_node_id, to find the links by"};
  if (join.key == Key::link_id && !id_column) throw Failure{table.path + ": row 1: no column link_id (--join link_id)"};
  if (join.key == Key::nodes && !node_columns)
    throw Failure{table.path + ": row 1: no columns from_node_id and to_node_id (--join nodes)"};
  const std::string period = period_kept(table, named, join);
  const bool typed = named.has("measurement_type");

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

  std::vector<const CsvTable::Row*> joined(links.size(), nullptr);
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
      if (unmatched++ < 3)
        unmatched_named += (unmatched_named.empty() ? "" : ", ") + ("row " + std::to_string(row.number)) + " (" + key + ")";
      continue;
    }
    if (found.size() > 1)
      throw Failure{table.where(row) + ": " + key + " matches more than one link (" + links[found[0]].where + " and " +
                    links[found[1]].where + ")" + (use_id ? "" : "; give the link_id")};
    const CsvTable::Row*& slot = joined[found[0]];
    if (slot != nullptr)
      throw Failure{table.path + ": rows " + std::to_string(slot->number) + " and " + std::to_string(row.number) +
                    " give the link of " + links[found[0]].where + " two " + what + "s"};
    slot = &row;
  }
  if (other_types != 0)
    NoteLine() << table.path << ": " << rows_text(other_types)
              << " of a measurement_type other than link passed over\n";
  if (unmatched != 0)
    NoteLine() << table.path << ": " << rows_text(unmatched) << " matching no link passed over: "
              << unmatched_named << (unmatched > 3 ? ", ..." : "") << "\n";
  return joined;
}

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

std::vector<std::optional<JoinedCount>> read_counts(const std::string& path, const std::vector<LinkKey>& links,
                                                    const JoinOptions& join) {
  CsvTable table(path, "column names");
  NamedCells named(table);
  std::string column;
  for (const char* name : {"count", "obs_volume", "volume"})
    if (named.has(name)) {
      if (!column.empty())
        throw Failure{path + ": row 1: both " + named.spelled(column) + " and " + named.spelled(name) +
                      " give the count; keep one"};
      column = name;
    }
  if (column.empty()) throw Failure{path + ": row 1: no column count (nor obs_volume or volume)"};
  std::vector<const CsvTable::Row*> joined = join_rows(table, named, links, "count", join);
  std::vector<std::optional<JoinedCount>> counts(links.size());
  RoundingNote rounding(path, named.spelled(column));
  long counted = 0;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (joined[i] == nullptr) continue;
    std::string where = table.where(*joined[i], named.spelled(column));
    std::string text = named.get(*joined[i], column);
    double count = number(text, where);
    if (count < 0) throw Failure{where + ": the count " + text + " of the link of " + links[i].where + " is negative"};
    count = rounding.round(count, where);
    counts[i] = JoinedCount{count, text, where};
    counted += count != 0;
  }
  rounding.report();
  NoteLine() << path << ": " << counted << " of " << links.size() << " links got a count\n";
  return counts;
}

}  // namespace norax::tools
