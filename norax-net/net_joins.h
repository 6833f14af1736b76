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

// How the rows of a joined table find their links (--join, --unmatched,
// --period), shared by build and tntp.
struct JoinOptions {
  enum class Key { automatic, link_id, nodes };
  Key key = Key::automatic;  // automatic: link_id where the row has one, else the node pair
  bool warn_unmatched = false;  // rows that match no link passed over and counted
  std::string period;           // the time_period kept, "" for every row
};

// Takes --join, --unmatched and --period into `join`; false for another option.
bool apply_join_option(const std::string& option, const std::string& value, JoinOptions& join);

// Matches each row of `table` to one link entry, by the key of `join`.
// Returns for each entry its row, or nullptr. A row whose link_id and node
// pair name different links, a row that matches more than one entry and two
// rows for one entry are errors; a row that matches no entry is an error, or
// with warn_unmatched passed over and counted on standard error. Rows of
// another time_period than join.period are passed over; a table of several
// periods without one chosen is an error listing them. `what` ("count") names
// the value joined.
std::vector<const CsvTable::Row*> join_rows(const CsvTable& table, const NamedCells& named,
                                            const std::vector<LinkKey>& links, const std::string& what,
                                            const JoinOptions& join = {});

// A count joined to a link entry: the value rounded to a whole number, its
// text, and where it stands ("counts.csv: row 4, column count").
struct JoinedCount {
  double count;
  std::string text;
  std::string where;
};

// The counts of the count table at `path` by link entry, joined as join_rows
// does. The value column is count, obs_volume or volume; a GMNS
// measurement.csv (a measurement_type column) gives its rows of type link,
// the others passed over and counted. A negative count is an error naming
// both rows; fractional counts rounded are counted on standard error. Says on
// standard error how many links got a count.
std::vector<std::optional<JoinedCount>> read_counts(const std::string& path, const std::vector<LinkKey>& links,
                                                    const JoinOptions& join = {});

// Says on standard error how many values of `column` in `path` were rounded
// to whole vehicles, and where the first was; nothing when none was.
class RoundingNote {
 public:
  RoundingNote(std::string path, std::string column) : m_path(std::move(path)), m_column(std::move(column)) {}
  // `value` as read; the rounded value.
  double round(double value, const std::string& where);
  void report() const;

 private:
  std::string m_path, m_column, m_first;
  long m_count = 0;
};

}  // namespace norax::tools
