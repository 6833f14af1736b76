// Node coordinates as norax-net reads them for --nodes, then NXNODES.CSV and
// NXNODEMAP.CSV written for every node read. The first byte picks the kind
// of file by its name (0 a GMNS node table, 1 a TNTP node file, 2 GeoJSON
// points; bit 4 numbers the nodes 1..N as --renumber does); the rest is the
// file.
#include <cstdlib>
#include <string>

#include "net_nodes.h"
#include "net_support.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  const char* const names[] = {"node.csv", "node.tntp", "node.geojson"};
  const std::string name = names[(data[0] & 3) % 3];
  const bool renumber = (data[0] & 16) != 0;
  dir.write(name, fuzz::as_text(data + 1, size - 1));
  const fuzz::QuietErrors quiet;
  fuzz::run_tool([&] {
    const tools::NodeCoordinates nodes = tools::read_node_coordinates((dir.path() / name).string());
    if (nodes.points.empty()) std::abort();
    tools::NodeNumbers numbers(renumber, 65535);
    for (const auto& [key, point] : nodes.points) numbers.add(key, name);
    numbers.settle();
    if (numbers.ids().size() != nodes.points.size()) std::abort();
    tools::nodes_csv_text(numbers, nodes);
    tools::node_map_csv_text(numbers);
  });
  return 0;
}
