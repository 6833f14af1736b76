#include "net_joins.h"

#include <cmath>
#include <iostream>
#include <map>

#include "net_nodes.h"

namespace norax::tools {

std::vector<const CsvTable::Row*> join_rows(const CsvTable& table, const NamedCells& named,
                                            const std::vector<LinkKey>& links, const std::string& what) {
  const bool by_id = named.has("link_id");
  const bool by_nodes = named.has("from_node_id") && named.has("to_node_id");
  if (!by_id && !by_nodes)
    throw Failure{table.path + ": row 1: no column link_id, nor from_node_id and to_node_id, to find the links by"};
  std::multimap<std::string, std::size_t> with_id;
  std::multimap<std::pair<std::string, std::string>, std::size_t> with_nodes;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (!links[i].link_id.empty()) with_id.emplace(links[i].link_id, i);
    with_nodes.emplace(std::make_pair(links[i].from, links[i].to), i);
  }
  std::vector<const CsvTable::Row*> joined(links.size(), nullptr);
  for (const CsvTable::Row& row : table.rows) {
    std::string id = by_id ? named.get(row, "link_id") : "";
    std::vector<std::size_t> found;
    std::string key;
    if (!id.empty()) {
      key = "link_id " + id;
      auto [first, last] = with_id.equal_range(id);
      for (auto it = first; it != last; ++it) found.push_back(it->second);
      if (found.size() == 2 && links[found[0]].undirected)
        throw Failure{table.where(row) + ": link_id " + id + " is undirected (" + links[found[0]].where +
                      "); give its " + what + " by from_node_id and to_node_id, one row per direction"};
    } else {
      std::string from = node_key(named.get(row, "from_node_id"));
      std::string to = node_key(named.get(row, "to_node_id"));
      if (from.empty() || to.empty())
        throw Failure{table.where(row) + ": no link_id and no from_node_id and to_node_id to find the link by"};
      key = "link " + from + "-" + to;
      auto [first, last] = with_nodes.equal_range({from, to});
      for (auto it = first; it != last; ++it) found.push_back(it->second);
    }
    if (found.empty()) throw Failure{table.where(row) + ": " + key + " matches no link of the network"};
    if (found.size() > 1)
      throw Failure{table.where(row) + ": " + key + " matches more than one link (" + links[found[0]].where + " and " +
                    links[found[1]].where + ")" + (id.empty() ? "; give the link_id" : "")};
    const CsvTable::Row*& slot = joined[found[0]];
    if (slot != nullptr)
      throw Failure{table.path + ": rows " + std::to_string(slot->number) + " and " + std::to_string(row.number) +
                    " give the link of " + links[found[0]].where + " two " + what + "s"};
    slot = &row;
  }
  return joined;
}

std::vector<std::optional<JoinedCount>> read_counts(const std::string& path, const std::vector<LinkKey>& links) {
  CsvTable table(path, "column names");
  NamedCells named(table);
  if (!named.has("count")) throw Failure{path + ": row 1: no column count"};
  std::vector<const CsvTable::Row*> joined = join_rows(table, named, links, "count");
  std::vector<std::optional<JoinedCount>> counts(links.size());
  long counted = 0;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (joined[i] == nullptr) continue;
    std::string where = table.where(*joined[i], named.spelled("count"));
    std::string text = named.get(*joined[i], "count");
    double count = std::round(number(text, where));
    if (count < 0) throw Failure{where + ": the count " + text + " of the link of " + links[i].where + " is negative"};
    counts[i] = JoinedCount{count, text, where};
    counted += count != 0;
  }
  std::cerr << "norax-net: " << path << ": " << counted << " of " << links.size() << " links got a count\n";
  return counts;
}

}  // namespace norax::tools
