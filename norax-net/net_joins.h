// Tables joined to the links of a network by norax-net: counts and assigned
// volumes kept apart from the link table, as agencies and assignment programs
// deliver them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net_csv.h"
#include "net_outputs.h"
#include "net_periods.h"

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
// --period), which of its columns hold counts and stations
// (--count-columns, --station-column), and how its periods and classes map
// onto the network (--periods, --classes, --total, --period-hours); shared
// by build and tntp.
struct JoinOptions {
  enum class Key { automatic, link_id, nodes };
  Key key = Key::automatic;  // automatic: link_id where the row has one, else the node pair
  bool warn_unmatched = false;  // rows that match no link passed over and counted
  std::string period;           // the time_period kept, "" for every row
  std::vector<std::string> count_columns;  // a wide count table's columns, one per period
  std::string station_column;              // --station-column NAME, "" when not given
  PeriodMap map;
};

// Takes --join, --unmatched, --period, --count-columns, --station-column and
// the options of PeriodMap into `join`; false for another option.
bool apply_join_option(const std::string& option, const std::string& value, JoinOptions& join);

// Checks the join options against each other and the network's groups and
// value columns (check_period_map).
void check_join_options(const JoinOptions& join, int groups, int values);

// The station column of a table: the column of --station-column where the
// table has it, else station, else measurement_id; "" when it has none.
std::string station_column(const NamedCells& named, const JoinOptions& join);

// The period and class columns of a count or volume table: period, or
// time_period when --periods is given (without it a time_period column is
// the one --period picks from); class.
struct PeriodColumns {
  std::string period;  // "" when the table has none
  std::string vehicle_class;
};
PeriodColumns period_columns(const NamedCells& named, const JoinOptions& join);

// Every period and class of the table mapped by `map`: a name it does not map
// is an error at its first row, listing the table's names of the kind and the
// option that maps them. Rows of a measurement_type other than link are
// passed over.
void check_mapped(const CsvTable& table, const NamedCells& named, const PeriodColumns& columns, const PeriodMap& map);

// " of period AM and class truck", for messages; "" without either.
std::string of_period_and_class(const std::string& period, const std::string& vehicle_class);

// Matches the rows of `table` to link entries by the key of `join` and calls
// `matched` with each row and its entry, in the table's order. A row whose
// link_id and node pair name different links and a row that matches more than
// one entry are errors; a row that matches no entry is an error, or with
// warn_unmatched passed over and counted on standard error. With `one_period`
// the rows of another time_period than join.period are passed over, and a
// table of several periods without one chosen is an error listing them.
void match_rows(const CsvTable& table, const NamedCells& named, const std::vector<LinkKey>& links,
                const std::string& what, const JoinOptions& join, bool one_period,
                const std::function<void(const CsvTable::Row&, std::size_t)>& matched);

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

// What a count table gives: the whole-day count of each link entry, for the
// link's own count field, and every count with its period, class and station
// for NXCOUNTS.CSV.
struct JoinedCounts {
  std::vector<std::optional<JoinedCount>> totals;  // by link entry
  std::vector<PeriodCount> counts;                 // in the table's order
  bool by_period = false;           // the table gives periods or classes
  bool station_over_links = false;  // a station's count spans several entries
  std::vector<std::string> periods, classes;  // the names the table gives, in order of first use

  // Whether NXCOUNTS.CSV is written: counts by period or class, a station
  // over several links, or periods and classes mapped by the options.
  bool counts_file(const JoinOptions& join) const { return by_period || station_over_links || join.map.given(); }
  // The names of --total that stand for a period: those the table gives as a
  // period, and those it does not give as a class.
  std::vector<std::string> total_periods(const PeriodMap& map) const;
};

// The counts of the count table at `path`. The count is in a column count,
// obs_volume or volume, or, in a wide table, in the columns of
// --count-columns, each named after its period; a period column (or
// time_period, see period_columns) and a class column give a long table's
// periods and classes, and the station column (station_column) its stations.
// Rows are joined as match_rows does; a GMNS measurement.csv (a
// measurement_type column) gives its rows of type link, the others passed over
// and counted. The count of the whole day and every class (the period and the
// class both totals of --total, or not given) goes to `totals`. A table
// without periods and classes is joined as join_rows does: one row per entry.
// Errors: two counts of one entry, period and class; a negative count; a
// period or class the options do not map (check_mapped); rows of one station,
// period and class with different counts. A blank count is no count; with a
// station, it takes the count of the station's other rows of its period and
// class. Fractional counts rounded for the link field are counted on standard
// error, which also says how many links got a count.
JoinedCounts read_counts(const std::string& path, const std::vector<LinkKey>& links, const JoinOptions& join = {});

// Adds NXCOUNTS.CSV and NXPERIODMAP.CSV to the network's set where the counts
// and options call for them (`counts` null: no count table); either file not
// written goes with the commit, as every side file of an earlier build does.
// `nodes` holds each entry's stored A and B node.
void write_period_files(NetworkOutputs& outputs, const JoinedCounts* counts, const JoinOptions& join,
                        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& nodes);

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
