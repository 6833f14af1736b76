// Nodes of a network built by norax-net: ids as the source files write them,
// the numbers the network stores, coordinates, and the two files written
// beside the network, NXNODES.CSV (node,x,y) and NXNODEMAP.CSV (node,id).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net_outputs.h"

namespace norax::tools {

// The key of a node id: a whole number in its plain decimal form ("0012" and
// "12.0" are "12"), any other text as it stands.
std::string node_key(const std::string& id);

struct Point {
  double x = 0;
  double y = 0;
};

// Coordinates by node key, from a GMNS node table (CSV with node_id, x_coord,
// y_coord), a TNTP node file (node, X, Y) or a GeoJSON file of points whose
// properties hold an "id".
struct NodeCoordinates {
  std::string path;
  std::map<std::string, Point> points;
  bool lon_lat = false;  // every point lies within longitude and latitude bounds
  std::map<std::string, long> area_types;  // a node table's area_type column, by node key
};
NodeCoordinates read_node_coordinates(const std::string& path);

// The network's node numbers of the ids used by the links: with `renumber`,
// 1..N in ascending order of the ids (whole numbers by value, before text
// ids, which go in byte order); otherwise each id is its own number. `largest`
// is the largest number the network's node field holds. Errors name
// `where_used` of the id (file, row and column).
class NodeNumbers {
 public:
  NodeNumbers(bool renumber, std::uint32_t largest) : m_renumber(renumber), m_largest(largest) {}
  // Notes an id that a link uses.
  void add(const std::string& key, const std::string& where_used);
  // Gives every noted id its number; throws Failure when one does not fit.
  void settle();
  std::uint32_t number(const std::string& key) const { return m_number.at(key); }
  // Number to id, ascending.
  const std::map<std::uint32_t, std::string>& ids() const { return m_id; }

 private:
  bool m_renumber;
  std::uint32_t m_largest;
  std::map<std::string, std::string> m_where;  // first use of each key
  std::map<std::string, std::uint32_t> m_number;
  std::map<std::uint32_t, std::string> m_id;
};

// Text of NXNODES.CSV: one row per node of the network in ascending number,
// coordinates empty where `coordinates` has none.
std::string nodes_csv_text(const NodeNumbers& nodes, const NodeCoordinates& coordinates);
// Text of NXNODEMAP.CSV: one row per node, its number and its original id.
std::string node_map_csv_text(const NodeNumbers& nodes);

// Writes NXNODES.CSV (when `coordinates` is given) and NXNODEMAP.CSV (when
// the nodes were renumbered) into the network's set; a file of the two that
// this build does not write is removed by the set's commit.
void write_node_files(NetworkOutputs& outputs, const NodeNumbers& nodes, const NodeCoordinates* coordinates,
                      bool renumbered);

}  // namespace norax::tools
