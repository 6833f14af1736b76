// The machine-readable outputs beside the report.
//
// NXSTATS.CSV, in long form, one value a row:
//   table,ft_cell,ft_label,at_cell,at_label,lane_class,screenline,
//   screenline_name,slot,name,label,value
// table "run" first, two rows that say what the run is: name "mode" with
// value "validation" or "analysis", and name "version" with the program's
// version (the one text value of the column); table "stats": every cell of the statistics block, totals included, after
// the totals and derived measures (slot number, name and report label);
// "los_miles" (every run) and "los_percent" (analysis runs, where it is
// formed): name is the level of service A..F or TOTAL; "screenline": every
// screenline with volume or a reference, name sl_vol, sl_ref or sl_ratio.
// Columns that do not apply to a table are empty. Every value comes from the
// exact tables (Evaluation::exact, sums in double precision over the links),
// not from the report's single-precision ones; a ratio whose divisor is 0 is
// empty.
//
// NXLINKS.CSV, one row per evaluated link record, in file order:
//   a_node,b_node,ft_code,ft_cell,at_code,at_cell,lanes,lane_class,weight,
//   miles,ff_minutes,minutes,speed,volume,count,capacity,volume_capacity,los,
//   screenline,construction_code,group_value,volume_minus_count,
//   volume_count,geh,link_id,name,station,observed_speed
// volume_capacity is empty when the capacity is 0; volume_minus_count,
// volume_count and geh are empty when the count is 0. When the run's folder
// holds NXNODEMAP.CSV, the original ids of the nodes follow b_node as
// a_id,b_id (empty for a node the map does not name). link_id,name,station
// hold the link id, street name and count station NXLINKMAP.CSV gives the
// record's entry (input/link_names.h; for the B-A direction of a two-way
// entry, the entry's); empty without the file or a row for the entry.
// observed_speed, the last column, is the link's observed speed of the whole
// day (the row of NXSPEEDS.CSV without a period), empty without one.
//
// Both files end lines with CR LF and quote a field (RFC 4180) when it holds a
// comma, a double quote, a line end or a leading or trailing blank. Numbers
// are written in the shortest form that reads back to the same value.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/output_files.h"
#include "base/text_output.h"
#include "eval/evaluated_link.h"
#include "input/link_names.h"
#include "input/node_map.h"
#include "base/csv_text.h"
#include "base/shortest_text.h"

namespace norax {

// The columns of NXSTATS.CSV in their order, the values of its table column
// and of the run rows: the writer's names, which its readers use too.
namespace stats_csv {
inline constexpr std::string_view table = "table";
inline constexpr std::string_view ft_cell = "ft_cell";
inline constexpr std::string_view ft_label = "ft_label";
inline constexpr std::string_view at_cell = "at_cell";
inline constexpr std::string_view at_label = "at_label";
inline constexpr std::string_view lane_class = "lane_class";
inline constexpr std::string_view screenline = "screenline";
inline constexpr std::string_view screenline_name = "screenline_name";
inline constexpr std::string_view slot = "slot";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view label = "label";
inline constexpr std::string_view value = "value";
inline constexpr std::string_view columns[] = {table,      ft_cell,         ft_label, at_cell, at_label, lane_class,
                                               screenline, screenline_name, slot,     name,    label,    value};

inline constexpr std::string_view run_table = "run";
inline constexpr std::string_view stats_table = "stats";
inline constexpr std::string_view los_miles_table = "los_miles";
inline constexpr std::string_view los_percent_table = "los_percent";  // analysis runs only
inline constexpr std::string_view screenline_table = "screenline";

// The names of the run rows and the values of the mode.
inline constexpr std::string_view mode_row = "mode";
inline constexpr std::string_view version_row = "version";
inline constexpr std::string_view validation_mode = "validation";
inline constexpr std::string_view analysis_mode = "analysis";
}  // namespace stats_csv

// The columns of NXLINKS.CSV that other programs read (norax-compare); every
// column is named in link_attributes.
namespace links_csv {
inline constexpr std::string_view a_node = "a_node";
inline constexpr std::string_view b_node = "b_node";
inline constexpr std::string_view a_id = "a_id";
inline constexpr std::string_view b_id = "b_id";
inline constexpr std::string_view speed = "speed";
inline constexpr std::string_view volume = "volume";
inline constexpr std::string_view count = "count";
inline constexpr std::string_view volume_capacity = "volume_capacity";
inline constexpr std::string_view los = "los";
inline constexpr std::string_view link_id = "link_id";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view station = "station";
inline constexpr std::string_view observed_speed = "observed_speed";
}  // namespace links_csv

struct Evaluation;
struct TypeMaps;
enum class Slot : int;


// The attributes of one evaluated link record, the columns of NXLINKS.CSV and
// the properties of NXLINKS.GEOJSON: each attribute's name, and whether its
// value is a number or a text. a_id and b_id, the original ids, come only
// `with_ids` (a run whose folder holds NXNODEMAP.CSV).
struct LinkAttribute {
  std::string_view name;
  bool number;
};
std::vector<LinkAttribute> link_attributes(bool with_ids);
// (export/link_values.h forms the values of a record, for both writers.)

// Writes NXSTATS.CSV in `dir` from the completed evaluation.
void write_stats_csv(const std::filesystem::path& dir, const Evaluation& eval, const TypeMaps& types,
                     bool analysis);

// NXLINKS.CSV, written row by row as the link pass hands over its records.
class LinkCsvWriter : public LinkObserver {
 public:
  LinkCsvWriter(const std::filesystem::path& dir, const NodeMap& node_ids, const LinkNames& link_names);
  void add(const EvaluatedLink& link) override;
  void close() { m_file.close(); }

 private:
  TextOutput m_file;
  const NodeMap& m_node_ids;
  const LinkNames& m_link_names;
  std::string m_line;   // the storage of the row being written
  std::string m_field;  // a quoted text field being formed
};

}  // namespace norax
