// The files of one network that norax-net writes: the network and the files
// beside it that describe it (NXNODES.CSV, NXNODEMAP.CSV, ...), one set
// (base/output_set.h). They are written under temporary names and renamed
// together at the end; a build that fails or is interrupted leaves the network
// and every file beside it exactly as they were.
//
// A file of the table below that this build does not write, left beside the
// network by an earlier build, is removed with the commit: it describes
// another network (an NXNODEMAP.CSV of text ids would label the new network's
// nodes with wrong ids). A writer of a new kind of file beside the network
// adds its name to k_side_file_names and writes it with side_file().
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/output_set.h"
#include "input/node_coordinates.h"
#include "input/node_map.h"

namespace norax::tools {

// The names the run reads the files by.
inline constexpr const char* k_nodes_file_name = k_node_coordinates_file_name;
using norax::k_node_map_file_name;

// The counts by period and class, and the groups and hours of the periods.
inline constexpr const char* k_counts_file_name = "NXCOUNTS.CSV";
inline constexpr const char* k_period_map_file_name = "NXPERIODMAP.CSV";
// The link ids, names, stations and geographies, and the observed speeds.
inline constexpr const char* k_link_map_file_name = "NXLINKMAP.CSV";
inline constexpr const char* k_speeds_file_name = "NXSPEEDS.CSV";

// Every file a build may write beside its network.
inline constexpr const char* k_side_file_names[] = {k_nodes_file_name, k_node_map_file_name, k_counts_file_name,
                                                    k_period_map_file_name, k_link_map_file_name, k_speeds_file_name};

class NetworkOutputs {
 public:
  // The set of the network at `network_path`; every name of the set (the
  // network's, each side file's, and their temporary names) is checked now,
  // before anything is written: one of the files the verb read, or anything
  // but a regular file at a name, is an error.
  explicit NetworkOutputs(const std::string& network_path);

  // The network file, whole.
  void network(std::string_view bytes);
  // A file beside the network, one of k_side_file_names.
  void side_file(const char* name, std::string_view text);
  // The path of a file beside the network.
  std::string side_path(const char* name) const;
  // Removes the side files not written, renames the others onto their names,
  // and notes each earlier file removed.
  void commit();

 private:
  std::string m_network;
  OutputSet m_set;
  std::vector<std::string> m_written;
};

}  // namespace norax::tools
