// The links of several runs joined, and COMPARE-LINKS.CSV.
//
// Links are matched on A node and B node, or on the original node ids
// (a_id, b_id) when every run folder holds NXNODEMAP.CSV and its NXLINKS.CSV
// has those columns. A node key made of digits orders as a number, any other
// as text after all numbers. A key that occurs more than once in a run meets
// the same occurrence in the other runs.
//
// NXLINKS.CSV is written in network order, ascending A and B in a
// well-formed network. A first reading of the keys, up to the first record
// out of that order, decides the way, once: files wholly in key order are
// merged as they are read, memory not growing with the network, and the rows
// come in key order. Any others are joined in the last run's file order:
// side by side as long as every file holds the same key at the same place
// (runs of one network: the base year against its forecast, one calibration
// iteration against the last), nothing held; from the first record where
// they differ, through sorted runs on disk beside the output (scratch files,
// unlinked as soon as they are made): the rest of the last run set down as
// it comes, its keys sorted with their places, every other run's rest sorted
// by key to meet those keys, and the records that meet one sorted again by
// the place they meet, so that the last run is read back in its own order
// beside them; the records no link met follow in key order. Memory is a few
// blocks of `block_bytes` whatever the number of links. The rows are the same
// every way; only their order differs.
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
// `block_bytes` is the memory of one block of links sorted at a time (smaller
// in tests, to make many sorted runs of a few links).
inline constexpr std::size_t k_join_block_bytes = std::size_t{16} << 20;
LinkJoin join_links(const std::vector<RunOutputs>& runs, const std::filesystem::path& out_file,
                    std::size_t block_bytes = k_join_block_bytes);

}  // namespace norax::compare
