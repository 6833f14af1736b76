// NXNODES.CSV: the input is the file. What the reader keeps must be what it
// promises: every point found by its node, and inside the bounds.
#include "fuzz_support.h"
#include "input/node_coordinates.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::run_reader([&] {
    const NodeCoordinates nodes = NodeCoordinates::parse(fuzz::as_text(data, size), k_node_coordinates_file_name);
    // A file without node rows is an error; one whose nodes all lack a place
    // has no point.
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
