// Files about the links that norax-net build writes beside the network, for
// the run to read from its folder by their fixed names:
//   NXLINKMAP.CSV  a,b,link_id,name,station,geography: the texts of each
//                  entry's link row (ids, street name, count station,
//                  geography), which the network's fields cannot hold;
//   NXSPEEDS.CSV   a,b,period,speed_mph,epochs,matched_share: observed
//                  speeds joined to the entries from a table keyed by link
//                  or, through a crosswalk, by road segment (tmc).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "net_link_table.h"
#include "net_outputs.h"

namespace norax::tools {

// Text of NXLINKMAP.CSV: one row per entry that has a link_id, name, station
// or geography, in the entries' order, a and b their node numbers. A paired
// two-way entry's link_id is its own row's id, ";", the reverse row's id.
// Every text is made UTF-8 (base/utf8_text); `replaced` counts the bytes and
// control characters replaced by U+FFFD.
std::string link_map_csv_text(const std::vector<Entry>& entries, std::size_t& replaced);

// An entry's observed speed in one period (period "" for a table without
// periods).
struct ObservedSpeed {
  std::size_t entry;  // index into the entries
  std::string period;
  double mph;
  std::optional<long long> epochs;       // empty where a row gives none
  std::optional<double> matched_share;   // empty for a link of length 0
};

// The speeds of the table at `path` (--speeds) by entry, in the entries'
// order and within an entry in the order the table first names its periods.
// Without `crosswalk` each row names its link as --counts rows do (link_id or
// from_node_id and to_node_id) and its speed covers the whole link
// (matched_share 1). With `crosswalk` (--crosswalk: link_id or the node pair,
// tmc, matched_length) each row names a road segment by tmc, and a link
// covered by several segments takes their harmonic mean weighted by matched
// length, sum L / sum (L / speed), their epochs summed, and matched_share =
// sum L / the link's length. speed is in --speed-unit, matched_length in
// --length-unit; period (a name of --periods, or empty for the whole day;
// time_period with --periods) and epochs are optional.
// Errors name the file, row and column; `replaced` counts the period names'
// bytes replaced by U+FFFD.
std::vector<ObservedSpeed> read_speeds(const std::string& path, const std::string& crosswalk,
                                       const std::vector<Entry>& entries, const BuildOptions& build,
                                       std::size_t& replaced);

// Text of NXSPEEDS.CSV.
std::string speeds_csv_text(const std::vector<ObservedSpeed>& speeds, const std::vector<Entry>& entries);

}  // namespace norax::tools
