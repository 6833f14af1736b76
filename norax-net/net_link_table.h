// The link table of `norax-net build` read into link entries: columns matched
// by name (GMNS names and the builder's own), rows that are not roads or do
// not allow cars left out, units and facility-type names converted,
// undirected links made two entries, directed rows A-B and B-A paired as the
// two entries of a two-way link, and every value checked against its field.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net_area_types.h"
#include "net_csv.h"
#include "net_facility_types.h"
#include "net_joins.h"
#include "net_network_csv.h"
#include "network_writer.h"

namespace norax::tools {

// The options of build.
struct BuildOptions {
  NetworkSettings settings;
  double miles_per_length = 0;  // 0: not given
  double mph_per_speed = 0;
  FacilityTypeMap ft_map;
  bool capacity_per_lane = false;
  double capacity_factor = 1.0;
  std::string counts, volumes, nodes;
  std::string speeds, crosswalk;  // --speeds, --crosswalk
  bool renumber = false;
  bool clamp = false;
  JoinOptions join;
  AreaOptions area;
  std::vector<std::string> modes{"auto", "car", "all"};  // allowed_uses words of the rows kept
  bool pairing = true;                                   // false: --no-pairing
  std::string crs;                                       // --crs, "" when not given
};

// Values too large for their fields: an error, or with --clamp the largest
// value the field holds, counted per column for one line on standard error.
class FieldFitter {
 public:
  explicit FieldFitter(bool clamp) : m_clamp(clamp) {}

  // `stored` in the file's units; `largest_text` is the field's largest value
  // in the column's own unit; `help` the option that helps besides --clamp.
  std::uint32_t fit(double stored, std::uint32_t largest, const std::string& where, const std::string& column,
                    const std::string& value, const std::string& largest_text, const std::string& help);
  // One line on standard error per column with clamped values.
  void report() const;

 private:
  struct Clamped {
    long count = 0;
    std::string first, largest;
  };
  bool m_clamp;
  std::map<std::string, Clamped> m_clamped;
};

// The texts of a link row that a run shows beside its figures (in
// NXLINKMAP.CSV): street name, count station and geography, as the row gives
// them.
struct LinkLabels {
  std::string name, station, geography;
};

// A link entry on its way to the file, and where it comes from.
struct Entry {
  LinkSpec link;  // node numbers are set once the nodes are numbered
  LinkKey key;
  std::string record_key;            // the record column's cell
  bool pairable = false;             // a directed row without a twoway cell
  bool reversed = false;             // B to A of an undirected row
  // "PATH: row N, column from_node_id": the cells of the A and B node (made
  // when a message needs them, not held per entry).
  std::string where_from() const { return key.where + (reversed ? ", column to_node_id" : ", column from_node_id"); }
  std::string where_to() const { return key.where + (reversed ? ", column from_node_id" : ", column to_node_id"); }
  double miles = 0;                  // the row's length, not rounded
  LinkLabels labels;                 // a paired entry's blanks filled from the reverse row
  bool paired = false;               // A-B and B-A rows paired as a two-way link
  std::string reverse_link_id;       // the link_id of the reverse row of a paired entry
};

class LinkTable {
 public:
  // Reads the table at `path`: every row one entry, an undirected row two.
  LinkTable(const std::string& path, const BuildOptions& build, FieldFitter& fitter);
  LinkTable(const LinkTable&) = delete;
  LinkTable& operator=(const LinkTable&) = delete;

  std::vector<Entry> entries;
  std::string passed_over;      // the columns not used, ", " between them
  bool area_type_column = false;  // the table gives area types
  // Lines for standard error once the network is built: rows left out, blank
  // cells stored as 0, values rounded, pairs made.
  std::vector<std::string> notes;
  bool volume_columns = false;  // the table gives volumes
  bool record_column = false;
  std::string record_column_name;  // as the file spells it
  bool labels = false;             // the table has a name, station or geography column
};

}  // namespace norax::tools
