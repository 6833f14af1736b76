// The links of several runs joined, and COMPARE-LINKS.CSV.
//
// Links are matched on A node and B node, or on the original node ids
// (a_id, b_id) when every run folder holds NXNODEMAP.CSV and its NXLINKS.CSV
// has those columns. A node key made of digits orders as a number, any other
// as text after all numbers. A key that occurs more than once in a run meets
// the same occurrence in the other runs.
//
// A first reading of the keys alone decides how the files are joined, once.
// NXLINKS.CSV is written in network order, ascending A and B in a
// well-formed network: such files are merged as they are read and memory
// does not grow with the network; the rows come in key order. Files that
// hold the same keys in the same order (runs of one network: the base year
// against its forecast, one calibration iteration against the last) are read
// side by side, and memory does not grow either. Otherwise each run is
// indexed by a hash of its keys (12 bytes a link), the records of every run
// but the last are set down in scratch files beside the output at the places
// of the last run's records they meet, and the last run is read in its own
// order beside them; the records no link met follow in key order, held in
// memory. The rows are the same every way; only their order differs, and
// side by side it is the order of the indexed join.
//
// COMPARE-LINKS.CSV, one row per link of any run:
//   a_node,b_node (or a_id,b_id),in_runs,
//   then for each run NAME: volume_NAME,count_NAME,volume_capacity_NAME,
//     los_NAME,speed_NAME,
//   then for each run but the base: volume_change_NAME,
//     volume_change_pct_NAME,volume_capacity_change_NAME,speed_change_NAME
// in_runs names the runs that have the link, separated by ";". Changes are
// the run's value less the base's; a value the run does not have, a change
// without both values and a percentage of a base volume of 0 are empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run_outputs.h"

namespace norax::compare {

inline constexpr const char* k_compare_links_file = "COMPARE-LINKS.CSV";

// Links the page lists and draws.
inline constexpr std::size_t k_largest_changes = 25;
inline constexpr std::size_t k_listed_added_removed = 50;
inline constexpr std::size_t k_scatter_points = 3000;
inline constexpr std::size_t k_map_links = 4000;

struct LinkChange {
  std::string a, b;                     // the key as written
  std::int64_t a_node = 0, b_node = 0;  // network node numbers (the base's, for a shared link)
  double base = 0.0, value = 0.0;       // NaN when not given
  double change = 0.0;
  char base_los = 0, los = 0;
};

struct ScatterPoint {
  double base = 0.0, value = 0.0;
};

// One run against the base.
struct RunLinkSummary {
  std::int64_t links = 0;   // links of the run
  std::int64_t shared = 0;  // of those, also in the base
  std::int64_t added = 0;   // in the run, not in the base
  std::int64_t removed = 0;  // in the base, not in the run
  std::vector<LinkChange> largest_volume_change;  // largest absolute change first
  std::vector<LinkChange> largest_vc_change;
  std::vector<LinkChange> added_links, removed_links;  // the first in key order
  std::vector<ScatterPoint> scatter;                   // a sample of the shared links, chosen by key
  std::vector<LinkChange> map_changes;                 // shared links of largest volume change
};

struct LinkJoin {
  bool on_ids = false;
  std::int64_t links = 0;  // rows written
  std::vector<RunLinkSummary> runs;
  bool in_file_order = false;  // a file was out of A,B order: the rows follow the last run's file
};

// Joins the runs' NXLINKS.CSV into `out_file`, written as `out_file` and
// ".partial", a pending file to be renamed with the rest of the comparison
// (base/run_files.h).
LinkJoin join_links(const std::vector<RunOutputs>& runs, const std::filesystem::path& out_file);

}  // namespace norax::compare
