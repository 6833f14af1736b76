// Tables joined to the links of a network by norax-net: counts and assigned
// volumes kept apart from the link table, as agencies and assignment programs
// deliver them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "net_csv.h"

namespace norax::tools {

// What identifies one link entry: the link's id, its from and to node keys
// (node_key) in the direction of the entry, and its row for messages
// ("links.csv: row 7").
struct LinkKey {
  std::string link_id;
  std::string from;
  std::string to;
  bool undirected = false;  // one of the two entries of an undirected link
  std::string where;
};

// Matches each row of `table` to one link entry, by link_id or, where a row
// has none, by from_node_id and to_node_id. Returns for each entry its row, or
// nullptr. A row that matches no entry, a row that matches more than one, and
// two rows for one entry are errors; `what` ("count") names the value joined.
std::vector<const CsvTable::Row*> join_rows(const CsvTable& table, const NamedCells& named,
                                            const std::vector<LinkKey>& links, const std::string& what);

// A count joined to a link entry: the value rounded to a whole number, its
// text, and where it stands ("counts.csv: row 4, column count").
struct JoinedCount {
  double count;
  std::string text;
  std::string where;
};

// The counts of the count table at `path` (column count) by link entry,
// joined as join_rows does; a negative count is an error naming both rows.
// Says on standard error how many links got a count.
std::vector<std::optional<JoinedCount>> read_counts(const std::string& path, const std::vector<LinkKey>& links);

}  // namespace norax::tools
