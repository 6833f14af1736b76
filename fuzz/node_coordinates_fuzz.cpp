// NXNODES.CSV: the input is the file. What the reader keeps must be what it
// promises: every point found by its node, and inside the bounds.
#include <sstream>

#include "fuzz_support.h"
#include "input/node_coordinates.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::run_reader([&] {
    std::istringstream in{std::string(fuzz::as_text(data, size))};
    const NodeCoordinates nodes = NodeCoordinates::read(in, k_node_coordinates_file_name);
    // A file without a data row is an error; a node without a place is
    // counted, so a table with no point holds only such nodes.
    if (nodes.empty() && nodes.unplaced() == 0) std::abort();
    for (std::int32_t node = 1; node <= 64; ++node) {
      const NodePoint* point = nodes.find(node);
      if (point == nullptr) continue;
      if (point->node != node || point->x < nodes.min_x() || point->x > nodes.max_x() || point->y < nodes.min_y() ||
          point->y > nodes.max_y())
        std::abort();
    }
  });
  return 0;
}
